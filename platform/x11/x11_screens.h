#pragma once
// Screens of an X display: RandR monitors, primary first, in desktop coordinates whose origin is
// the primary monitor's bottom-left corner, y up, counted in points of `scale` pixels each.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/x11/x_connection.h"

namespace platform::linux_impl {

// A rectangle in X root coordinates (origin top left, y down), in pixels.
struct XRect {
  long x = 0;
  long y = 0;
  long width = 0;
  long height = 0;
  friend bool operator==(const XRect&, const XRect&) = default;
};

// A monitor and the name X knows it by (None for the whole root window without RandR).
struct XMonitor {
  unsigned long name = 0;
  XRect rect;
  friend bool operator==(const XMonitor&, const XMonitor&) = default;
};

// Xft.dpi as the resource database text (the root window's RESOURCE_MANAGER) gives it.
std::optional<std::string> xftDpiResource(const char* resources);

// Pixels per point on this X desktop: the environment, else the server's Xft.dpi.
double desktopScale(Display* display);

class X11Screens {
 public:
  // Pixels per point come from the process's environment and the server's resource database.
  explicit X11Screens(std::shared_ptr<XConnection> x);

  // The monitors as X reports them now, primary first; the whole root window without RandR.
  std::vector<XMonitor> monitors();
  // The monitor of that name, else (it went away) the first one.
  XRect monitorNamed(unsigned long name);
  // The current desktop's work area when the window manager publishes one.
  std::optional<XRect> workArea();

  // The primary monitor as last read; every monitors() call refreshes it.
  XRect primary() const { return primary_; }

  // Pixels per point, fixed at start-up.
  double scale() const { return scale_; }

  // Desktop (points, bottom-left, y up) and X (pixels, top-left, y down) rectangles, relative
  // to the primary monitor.
  Rect toDesktop(const XRect& r) const;
  XRect toX(const Rect& r) const;

  // Each screen stays the monitor it was when handed out, for as long as that monitor exists.
  std::vector<std::shared_ptr<Screen>> screens();

  // Drops what was read when X says the monitors or the work area changed; offered every event
  // the run loop reads. Between such events the values are those X last reported, as a desktop
  // application's screen list is between its screen-change notifications.
  void observe(const XEvent& event);

 private:
  std::vector<XMonitor> readMonitors();
  std::optional<XRect> readWorkArea();

  std::shared_ptr<XConnection> x_;
  bool hasRandr15_ = false;
  int randrEventBase_ = -1;
  double scale_ = 1;
  XRect primary_;
  std::optional<std::vector<XMonitor>> monitors_;
  std::optional<std::optional<XRect>> workArea_;
};

}  // namespace platform::linux_impl
