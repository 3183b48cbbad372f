#pragma once
// Factories of the services a Wayland session supplies. The rest of the desktop (files,
// clocks, accessibility, the workspace) is the one every Linux session shares.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/platform.h"
#include "platform/wayland/wayland_connection.h"

namespace platform::wayland_impl {

// Who made a click on a panel now: the person when the input side can vouch that a physical
// press is behind it.
using ClickSource = std::function<InputOrigin()>;

// Panels as layer-shell surfaces; nothing when the compositor has no layer shell.
std::unique_ptr<Application> makeWaylandApplication(std::shared_ptr<WaylandConnection> wl, Clock& clock,
                                                    ClickSource clickSource);

// The input side of a Wayland session. `keys`, when given, posts key events (the X input of
// the compatibility server; a Wayland client cannot post keys to another one).
class WaylandInput : public Input {
 public:
  // Which signal tells of the person's input: "kernel devices", the idle protocol's name, or
  // "none".
  virtual std::string signalInEffect() = 0;
  virtual ClickSource clickSource() = 0;
};
std::unique_ptr<WaylandInput> makeWaylandInput(std::shared_ptr<WaylandConnection> wl, Clock& clock, Input* keys);

}  // namespace platform::wayland_impl
