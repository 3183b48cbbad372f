#pragma once
// GNOME's idle monitor (org.gnome.Mutter.IdleMonitor on the session bus): the idle time of the
// whole session, asked on every question. GNOME offers no idle protocol to Wayland clients.
#include <memory>

#include "platform/wayland/idle_source.h"

namespace platform::wayland_impl {

// Nothing when no session bus answers or no idle monitor is on it.
std::unique_ptr<IdleSource> makeGnomeIdleMonitor();

}  // namespace platform::wayland_impl
