#pragma once
// Screens of an X display: RandR monitors, primary first, in desktop coordinates whose origin is
// the primary monitor's bottom-left corner, y up.
#include <memory>
#include <vector>

#include "platform/application.h"
#include "platform/linux/x_connection.h"

namespace platform::linux_impl {

// A rectangle in X root coordinates (origin top left, y down), in pixels.
struct XRect {
  long x = 0;
  long y = 0;
  long width = 0;
  long height = 0;
  friend bool operator==(const XRect&, const XRect&) = default;
};

class X11Screens {
 public:
  explicit X11Screens(std::shared_ptr<XConnection> x);

  // The monitors as X reports them now, primary first; the whole root window without RandR.
  std::vector<XRect> monitors();
  // The current desktop's work area when the window manager publishes one.
  std::optional<XRect> workArea();

  // The primary monitor as last read; every monitors() call refreshes it.
  XRect primary() const { return primary_; }

  // Desktop (bottom-left, y up) and X (top-left, y down) rectangles, relative to the primary.
  Rect toDesktop(const XRect& r) const;
  XRect toX(const Rect& r) const;

  std::vector<std::shared_ptr<Screen>> screens();

  // Drops what was read when X says the monitors or the work area changed; offered every event
  // the run loop reads. Between such events the values are those X last reported, as a desktop
  // application's screen list is between its screen-change notifications.
  void observe(const XEvent& event);

 private:
  std::vector<XRect> readMonitors();
  std::optional<XRect> readWorkArea();

  std::shared_ptr<XConnection> x_;
  bool hasRandr15_ = false;
  int randrEventBase_ = -1;
  XRect primary_;
  std::optional<std::vector<XRect>> monitors_;
  std::optional<std::optional<XRect>> workArea_;
};

}  // namespace platform::linux_impl
