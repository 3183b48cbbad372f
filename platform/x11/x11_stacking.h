#pragma once
// Where overlay windows go in the root window's stacking order: directly above the topmost
// managed window (and above the process's own panels there), never above another client's
// override-redirect windows such as open menus or a lock screen.
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <algorithm>
#include <vector>

#include "platform/x11/x_connection.h"

namespace platform::linux_impl {

class X11Stacking {
 public:
  explicit X11Stacking(std::shared_ptr<XConnection> x);

  enum class Own { No, Unmapped, Mapped };
  // ownership tells the process's own panel windows apart; ours is one of them.
  void raiseOverlay(Window ours, const std::function<Own(Window)>& ownership);

  // Keeps the cached window facts current; offered every event the run loop reads.
  void observe(const XEvent& event);

  struct Facts {
    bool overrideRedirect = false;
    bool viewable = false;
    bool inputOutput = true;
  };

 private:
  Facts factsOf(Window w);

  std::shared_ptr<XConnection> x_;
  std::unordered_map<Window, Facts> known_;
  // Panels found in place since the root's stacking last changed: ordering them front again
  // needs no request at all, so an unchanged desktop costs the server nothing per tick.
  std::vector<Window> inPlace_;
};

// Where an overlay window goes in a bottom-to-top list of the root's children. The overlay group
// is the run of windows directly above the topmost managed window in which every viewable
// window is one of the process's own panels. Nothing when ours is already in that group
// (so the group's own order stays put from tick to tick); else the index to stack ours directly
// above: the group's top panel, or the managed window, or -1 for the bottom of the stack.
// managed(i): a managed, viewable window; own(i): one of the process's own viewable panels;
// viewable(i): any viewable window.
std::optional<int> overlaySiblingIndex(size_t count, size_t ours, const std::function<bool(size_t)>& managed,
                                       const std::function<bool(size_t)>& own,
                                       const std::function<bool(size_t)>& viewable);

}  // namespace platform::linux_impl
