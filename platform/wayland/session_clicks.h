#pragma once
// X panels in a Wayland session (a compositor without the layer shell stacks the compatibility
// server's windows above its own): X cannot tell the person's clicks there from those that the
// compositor's remote-desktop or virtual input injects, since all come through its one
// pointer. A click counts only when the session's input side vouches for it as well.
#include <memory>

#include "platform/application.h"
#include "platform/wayland/wayland_desktop.h"

namespace platform::wayland_impl {

std::unique_ptr<Application> vouchClicksBySession(std::unique_ptr<Application> x11, ClickSource clickSource);

}  // namespace platform::wayland_impl
