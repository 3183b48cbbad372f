#include "platform/wayland/activation_token.h"

#include <chrono>

#include <wayland-client.h>

#include "wayland/xdg-activation-v1-client.h"

namespace platform::wayland_impl {

namespace {

void onDone(void* data, xdg_activation_token_v1*, const char* token) {
  *static_cast<std::optional<std::string>*>(data) = token != nullptr ? token : "";
}
constexpr xdg_activation_token_v1_listener kTokenListener{onDone};

}  // namespace

bool offersActivationTokens(const WaylandConnection& wl) { return wl.offer(xdg_activation_v1_interface.name).name != 0; }

std::optional<std::string> requestActivationToken(WaylandConnection& wl, const std::string& appId) {
  const auto offer = wl.offer(xdg_activation_v1_interface.name);
  if (offer.name == 0) return std::nullopt;
  auto* activation =
      static_cast<xdg_activation_v1*>(wl_registry_bind(wl.registry(), offer.name, &xdg_activation_v1_interface, 1));
  if (activation == nullptr) return std::nullopt;
  std::optional<std::string> token;
  xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
  xdg_activation_token_v1_add_listener(request, &kTokenListener, &token);
  if (!appId.empty()) xdg_activation_token_v1_set_app_id(request, appId.c_str());
  xdg_activation_token_v1_commit(request);
  wl.roundtrip();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!token && std::chrono::steady_clock::now() < until) wl.dispatch(0.05);
  xdg_activation_token_v1_destroy(request);
  xdg_activation_v1_destroy(activation);
  wl.flush();
  if (token && token->empty()) token.reset();
  return token;
}

}  // namespace platform::wayland_impl
