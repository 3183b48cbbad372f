#pragma once
// Screens of a Wayland session: the compositor's outputs with their logical positions and sizes
// (xdg-output), the first one first, in desktop coordinates whose origin is the first output's
// bottom-left corner, y up. The visible frame is the whole output: clients are not told of the
// exclusive zones that other layer surfaces (bars, docks) reserve.
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/wayland/wayland_connection.h"

namespace platform::wayland_impl {

// A rectangle in the compositor's layout (origin top left, y down), in logical units.
struct LayoutRect {
  long x = 0;
  long y = 0;
  long width = 0;
  long height = 0;
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

LayoutRect logicalRect(const WaylandOutput& output);

// Desktop (bottom-left, y up, relative to the first output) and layout rectangles.
Rect toDesktop(const LayoutRect& r, const LayoutRect& first);
LayoutRect toLayout(const Rect& r, const LayoutRect& first);

// The outputs with the first one first: the one named `wanted` (an output name such as
// "HDMI-A-1") when there is one, else the first the compositor announced; the rest follow in
// announcement order.
std::vector<const WaylandOutput*> orderOutputs(std::vector<const WaylandOutput*> outputs, const std::string& wanted);

// The screens follow the outputs as they come and go: the first screen is the output the
// overlay started on (or the one WATCHPANE_OUTPUT names) while it exists, else the first
// remaining one, and that output again once it is back (outputs come back under their name).
class WaylandScreens {
 public:
  explicit WaylandScreens(std::shared_ptr<WaylandConnection> wl);

  // The outputs whose size is known, first one first.
  std::vector<const WaylandOutput*> ordered() const;
  std::vector<std::shared_ptr<Screen>> screens();

 private:
  std::shared_ptr<WaylandConnection> wl_;
  // Fixed by the first look at the outputs when no name is given.
  mutable std::string wanted_;
};

}  // namespace platform::wayland_impl
