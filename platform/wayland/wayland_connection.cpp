#include "platform/linux/last_words.h"
#include "platform/wayland/wayland_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include <linux/input-event-codes.h>

#include <wayland-client.h>

#include "wayland/ext-idle-notify-v1-client.h"
#include "wayland/kde-idle-client.h"
#include "wayland/wlr-layer-shell-unstable-v1-client.h"
#include "wayland/xdg-output-unstable-v1-client.h"

namespace platform::wayland_impl {

namespace {

WaylandConnection& self(void* data) { return *static_cast<WaylandConnection*>(data); }

// The compositor went away: nothing can be shown any more. As with a lost X display, the
// process ends at once with the orderly status of every mode.
[[noreturn]] void connectionLost() {
  platform::linux_impl::sayLastWords();
  ::_exit(0);
}

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  self(data).globalAdded(registry, name, interface, version);
}
void onGlobalRemove(void* data, wl_registry*, uint32_t name) { self(data).globalRemoved(name); }
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

// wl_output: the mode and scale give the logical size when xdg-output is missing.
void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* out = static_cast<WaylandOutput*>(data);
  out->modeWidth = width;
  out->modeHeight = height;
}
void outputDone(void*, wl_output*) {}
void outputScale(void* data, wl_output*, int32_t factor) { static_cast<WaylandOutput*>(data)->scale = std::max(1, factor); }
void outputName(void* data, wl_output*, const char* name) {
  auto* out = static_cast<WaylandOutput*>(data);
  if (out->name.empty() && name != nullptr) out->name = name;
}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{outputGeometry, outputMode, outputDone, outputScale, outputName, outputDescription};

void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  auto* out = static_cast<WaylandOutput*>(data);
  out->x = x;
  out->y = y;
}
void xdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  auto* out = static_cast<WaylandOutput*>(data);
  out->width = width;
  out->height = height;
  out->logicalKnown = true;
}
void xdgDone(void*, zxdg_output_v1*) {}
void xdgName(void* data, zxdg_output_v1*, const char* name) {
  if (name != nullptr) static_cast<WaylandOutput*>(data)->name = name;
}
void xdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener{xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

void seatCaps(void* data, wl_seat*, uint32_t caps) { self(data).seatCapabilities(caps); }
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{seatCaps, seatName};

void pointerEnter(void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
  self(data).pointerEntered(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) { self(data).pointerLeft(surface); }
void pointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  self(data).pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void pointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  self(data).pointerButton(button, state);
}
void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointerListener{pointerEnter,      pointerLeave,    pointerMotion,      pointerButton, pointerAxis,
                                           pointerFrame,      pointerAxisSource, pointerAxisStop, pointerAxisDiscrete, nullptr};

template <typename T>
T* bindGlobal(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// libwayland's own messages (a protocol error, a lost compositor) would go to standard error.
void silentLog(const char*, va_list) {}

}  // namespace

std::shared_ptr<WaylandConnection> WaylandConnection::open() {
  // Only a session that names its compositor is a Wayland session: libwayland's own default
  // name would otherwise pick up a stray compositor under an X session.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  wl_log_set_handler_client(silentLog);
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  std::shared_ptr<WaylandConnection> c(new WaylandConnection(display));
  // The globals, then what they announce about themselves (outputs' sizes, the seat).
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return nullptr;
  if (c->compositor_ == nullptr || c->shm_ == nullptr) return nullptr;
  return c;
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
}

WaylandConnection::~WaylandConnection() {
  for (auto& out : outputs_) {
    if (out->xdgOutput) zxdg_output_v1_destroy(out->xdgOutput);
    if (out->output) wl_output_destroy(out->output);
  }
  if (pointer_) wl_pointer_destroy(pointer_);
  if (seat_) wl_seat_destroy(seat_);
  if (kdeIdle_) org_kde_kwin_idle_destroy(kdeIdle_);
  if (idleNotifier_) ext_idle_notifier_v1_destroy(idleNotifier_);
  if (xdgOutputManager_) zxdg_output_manager_v1_destroy(xdgOutputManager_);
  if (layerShell_) zwlr_layer_shell_v1_destroy(layerShell_);
  if (shm_) wl_shm_destroy(shm_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void WaylandConnection::globalAdded(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  const std::string iface = interface;
  offers_.emplace_back(iface, Offer{name, version});
  if (iface == wl_compositor_interface.name && compositor_ == nullptr) {
    compositor_ = bindGlobal<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (iface == wl_shm_interface.name && shm_ == nullptr) {
    shm_ = bindGlobal<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (iface == zwlr_layer_shell_v1_interface.name && layerShell_ == nullptr) {
    layerShell_ = bindGlobal<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
  } else if (iface == zxdg_output_manager_v1_interface.name && xdgOutputManager_ == nullptr) {
    xdgOutputManager_ = bindGlobal<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
    for (auto& out : outputs_) watchOutput(*out);
  } else if (iface == wl_seat_interface.name && seat_ == nullptr) {
    seat_ = bindGlobal<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(seat_, &kSeatListener, this);
  } else if (iface == ext_idle_notifier_v1_interface.name && idleNotifier_ == nullptr) {
    idleNotifier_ = bindGlobal<ext_idle_notifier_v1>(registry, name, &ext_idle_notifier_v1_interface, version, 2);
  } else if (iface == org_kde_kwin_idle_interface.name && kdeIdle_ == nullptr) {
    kdeIdle_ = bindGlobal<org_kde_kwin_idle>(registry, name, &org_kde_kwin_idle_interface, version, 1);
  } else if (iface == wl_output_interface.name) {
    auto out = std::make_unique<WaylandOutput>();
    out->globalName = name;
    out->output = bindGlobal<wl_output>(registry, name, &wl_output_interface, version, 4);
    wl_output_add_listener(out->output, &kOutputListener, out.get());
    watchOutput(*out);
    outputs_.push_back(std::move(out));
  }
}

void WaylandConnection::watchOutput(WaylandOutput& out) {
  if (xdgOutputManager_ == nullptr || out.xdgOutput != nullptr) return;
  out.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_, out.output);
  zxdg_output_v1_add_listener(out.xdgOutput, &kXdgOutputListener, &out);
}

WaylandConnection::Offer WaylandConnection::offer(const std::string& interface) const {
  for (const auto& [iface, offer] : offers_) {
    if (iface == interface) return offer;
  }
  return {};
}

void WaylandConnection::globalRemoved(uint32_t name) {
  std::erase_if(offers_, [name](const auto& o) { return o.second.name == name; });
  for (auto& out : outputs_) {
    if (out->globalName == name) out->gone = true;
  }
}

std::vector<const WaylandOutput*> WaylandConnection::outputs() const {
  std::vector<const WaylandOutput*> list;
  for (const auto& out : outputs_) {
    if (!out->gone) list.push_back(out.get());
  }
  return list;
}

void WaylandConnection::seatCapabilities(uint32_t caps) {
  const bool has = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has && pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
  } else if (!has && pointer_ != nullptr) {
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    pointerSurface_ = nullptr;
  }
}

void WaylandConnection::pointerEntered(wl_surface* surface, double x, double y) {
  pointerSurface_ = surface;
  pointerX_ = x;
  pointerY_ = y;
  if (onPointerPosition) onPointerPosition();
}

void WaylandConnection::pointerLeft(wl_surface* surface) {
  if (pointerSurface_ == surface) pointerSurface_ = nullptr;
}

void WaylandConnection::pointerMoved(double x, double y) {
  pointerX_ = x;
  pointerY_ = y;
  if (onPointerPosition) onPointerPosition();
}

void WaylandConnection::pointerButton(uint32_t button, uint32_t state) {
  if (state != WL_POINTER_BUTTON_STATE_PRESSED || button != BTN_LEFT || pointerSurface_ == nullptr) return;
  if (onPointerPress) onPointerPress(pointerSurface_, pointerX_, pointerY_);
}

void WaylandConnection::flush() {
  // A full socket drains as the compositor reads; anything else is a lost connection.
  while (wl_display_flush(display_) < 0) {
    if (errno != EAGAIN) connectionLost();
    pollfd p{wl_display_get_fd(display_), POLLOUT, 0};
    ::poll(&p, 1, 100);
  }
}

void WaylandConnection::roundtrip() {
  if (wl_display_roundtrip(display_) < 0) connectionLost();
}

void WaylandConnection::dispatch(double timeoutSec) {
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) connectionLost();
  }
  flush();
  const double due = secondsUntilDue();
  const bool sourceDue = due <= timeoutSec;  // a source, not the caller, sets the wait
  timeoutSec = std::min(timeoutSec, due);
  int ms = 0;
  if (timeoutSec > 0 && std::isfinite(timeoutSec)) ms = static_cast<int>(std::ceil(std::min(timeoutSec, 60.0) * 1000));
  std::vector<int> descriptors;
  waitDescriptors(descriptors);  // the connection's own first
  std::vector<pollfd> fds;
  for (int fd : descriptors) fds.push_back({fd, POLLIN, 0});
  int n = ::poll(fds.data(), fds.size(), ms);
  const short wl = n > 0 ? fds[0].revents : 0;
  if ((wl & POLLIN) != 0) {
    if (wl_display_read_events(display_) < 0) connectionLost();
  } else {
    wl_display_cancel_read(display_);
    if ((wl & (POLLERR | POLLHUP)) != 0) connectionLost();
  }
  if (wl_display_dispatch_pending(display_) < 0) connectionLost();
  // The other sources have nothing new unless one of theirs is readable or one is due (a failed
  // poll serves them all).
  const bool theirs = n < 0 || sourceDue || std::any_of(fds.begin() + 1, fds.end(), [](const pollfd& p) {
                        return p.revents != 0;
                      });
  if (!theirs) return;
  for (const auto& source : sources_) {
    if (source.serve) source.serve();
  }
}

void WaylandConnection::waitDescriptors(std::vector<int>& out) const {
  out.push_back(wl_display_get_fd(display_));
  for (const auto& source : sources_) {
    if (source.descriptors) source.descriptors(out);
  }
}

double WaylandConnection::secondsUntilDue() const {
  double due = 1.0e9;
  for (const auto& source : sources_) {
    if (source.secondsUntilDue) due = std::min(due, std::max(0.0, source.secondsUntilDue()));
  }
  return due;
}

}  // namespace platform::wayland_impl
