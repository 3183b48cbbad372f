#pragma once
// An activation token from the compositor (xdg-activation-v1) for an application asked to bring
// itself to the front: the application hands it back with the window it presents, and the
// compositor decides whether that window may take the focus. Compositors with focus-stealing
// prevention (GNOME) let it do so only for a token that the client with the focus asked for
// with the serial of the person's input; a token of ours carries none.
#include <optional>
#include <string>

#include "platform/wayland/wayland_connection.h"

namespace platform::wayland_impl {

bool offersActivationTokens(const WaylandConnection& wl);
// Nothing when the compositor offers no tokens or sends none within a second.
std::optional<std::string> requestActivationToken(WaylandConnection& wl, const std::string& appId);

}  // namespace platform::wayland_impl
