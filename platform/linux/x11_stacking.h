#pragma once
// Where overlay windows go in the root window's stacking order: directly above the topmost
// managed window (and above the process's own panels there), never above another client's
// override-redirect windows such as open menus or a lock screen.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/linux/x_connection.h"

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
};

// The index in a bottom-to-top list after which an overlay window belongs, or -1 for the bottom.
// managed(i): a managed, viewable window; own(i): one of the process's own viewable panels
// (other than the one being placed); foreignOverride(i): another client's viewable
// override-redirect window.
int overlaySiblingIndex(size_t count, const std::function<bool(size_t)>& managed,
                        const std::function<bool(size_t)>& own, const std::function<bool(size_t)>& foreignOverride);

}  // namespace platform::linux_impl
