#pragma once
// What doctor is told of the session: the desktop's own diagnostics, with which desktop the
// overlay stands on and what tells it of the person's input there, looked at when asked.
#include <functional>
#include <memory>
#include <string>

#include "platform/diagnostics.h"
#include "platform/wayland/wayland_connection.h"

namespace platform::wayland_impl {

std::unique_ptr<Diagnostics> withSession(std::unique_ptr<Diagnostics> desktop, std::function<SessionFacts()> session);

// The Wayland session as the overlay would take it: its panels, its outputs in the overlay's
// order (WATCHPANE_OUTPUT's first) and `inputSignal`, what tells of the person's input.
SessionFacts waylandSessionFacts(const std::shared_ptr<WaylandConnection>& wl, std::string inputSignal);

// An X11 session; WAYLAND_DISPLAY as set, though no compositor answered there.
SessionFacts x11SessionFacts();

}  // namespace platform::wayland_impl
