#pragma once
// Where overlay windows go in the root window's stacking order: directly above the topmost
// frame the person sees (and above the process's own panels there), never above another
// client's override-redirect windows such as open menus or a lock screen. A frame is a root
// child that holds a client of _NET_CLIENT_LIST, whatever its override-redirect flag (icewm,
// fluxbox and i3 make their frames override-redirect), or any other managed window. With no
// frame at all the panels go to the top; they are never put at the bottom.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/x11/x_connection.h"

namespace platform::linux_impl {

// Where one overlay window belongs, worked out from a bottom-to-top list of the root's children.
struct OverlayPlace {
  enum class Kind {
    InPlace,  // already in the overlay group: nothing to do (the group's order stays put)
    AboveSibling,  // directly above the window at `sibling`
    AtTop,         // no frame to stack above: the top of the stack
  };
  Kind kind = Kind::InPlace;
  int sibling = -1;
  friend bool operator==(const OverlayPlace&, const OverlayPlace&) = default;
};

// The overlay group is the run of windows directly above the topmost frame in which every
// viewable window is one of the process's own panels; ours belongs in it, above the group's top
// panel. frame(i): a frame the person sees; own(i): one of the process's own viewable panels;
// viewable(i): any viewable window.
OverlayPlace overlayPlace(size_t count, size_t ours, const std::function<bool(size_t)>& frame,
                          const std::function<bool(size_t)>& own, const std::function<bool(size_t)>& viewable);

class X11Stacking {
 public:
  explicit X11Stacking(std::shared_ptr<XConnection> x);

  struct Facts {
    bool overrideRedirect = false;
    bool viewable = false;
    bool inputOutput = true;
  };
  // Whether a root child is a frame: a managed window, or one that holds a client.
  static bool isFrame(const Facts& facts, bool holdsClient) {
    return facts.viewable && facts.inputOutput && (!facts.overrideRedirect || holdsClient);
  }

  enum class Own { No, Unmapped, Mapped };
  // ownership tells the process's own panel windows apart; ours is one of them. What was done,
  // for the diagnostics: empty when ours was in place already.
  std::string raiseOverlay(Window ours, const std::function<Own(Window)>& ownership);
  // Whether ours is in its place now (one query, no request that changes anything).
  bool inPlace(Window ours, const std::function<Own(Window)>& ownership);
  // Forgets that ours was found in place: looked at again when next raised.
  void forget(Window ours) { std::erase(inPlace_, ours); }

  // Keeps the cached window facts current; offered every event the run loop reads.
  void observe(const XEvent& event);

 private:
  Facts factsOf(Window w);
  // The root children that hold a client of _NET_CLIENT_LIST, read again after it changed.
  const std::unordered_set<Window>& clientHolders();
  std::optional<OverlayPlace> placeOf(Window ours, const std::function<Own(Window)>& ownership,
                                      std::vector<Window>& stack);

  std::shared_ptr<XConnection> x_;
  std::unordered_map<Window, Facts> known_;
  std::unordered_set<Window> holders_;
  bool holdersKnown_ = false;
  // Panels found in place since the root's stacking last changed: ordering them front again
  // needs no request at all, so an unchanged desktop costs the server nothing per tick.
  std::vector<Window> inPlace_;
};

// Whether a window stacked as the overlay's are stays there: a small unseen override-redirect
// window is put above the topmost frame, the window manager is given settleSec to answer, and
// it is looked at again. False when the window manager stacked something of its own over it.
bool overlayStaysOnTop(const std::shared_ptr<XConnection>& x, double settleSec);

}  // namespace platform::linux_impl
