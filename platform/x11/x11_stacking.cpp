#include "platform/x11/x11_stacking.h"

#include <sstream>
#include <thread>

#include <X11/Xatom.h>

namespace platform::linux_impl {

OverlayPlace overlayPlace(size_t count, size_t ours, const std::function<bool(size_t)>& frame,
                          const std::function<bool(size_t)>& own, const std::function<bool(size_t)>& viewable) {
  int top = -1;
  for (size_t i = count; i-- > 0;) {
    if (frame(i)) {
      top = static_cast<int>(i);
      break;
    }
  }
  if (top < 0) {
    // Nothing to stack above: on top of everything, never at the bottom where every window
    // would cover it.
    if (ours >= count) return {OverlayPlace::Kind::AtTop};
    for (size_t j = ours + 1; j < count; ++j) {
      if (viewable(j) && !own(j)) return {OverlayPlace::Kind::AtTop};
    }
    return {OverlayPlace::Kind::InPlace};
  }
  int target = top;
  for (size_t j = static_cast<size_t>(top + 1); j < count; ++j) {
    if (j == ours) return {OverlayPlace::Kind::InPlace};
    if (!viewable(j)) continue;
    if (!own(j)) break;  // another client's window: a menu, a lock screen
    target = static_cast<int>(j);
  }
  return {OverlayPlace::Kind::AboveSibling, target};
}

X11Stacking::X11Stacking(std::shared_ptr<XConnection> x) : x_(std::move(x)) {
  Display* d = x_->display();
  XWindowAttributes root{};
  long mask = SubstructureNotifyMask | PropertyChangeMask;
  if (XGetWindowAttributes(d, x_->root(), &root)) mask |= root.your_event_mask;
  // Added to what this client already selects on the root window, never replacing it.
  XSelectInput(d, x_->root(), mask);
}

X11Stacking::Facts X11Stacking::factsOf(Window w) {
  auto it = known_.find(w);
  if (it != known_.end()) return it->second;
  Facts f;
  XWindowAttributes a{};
  x_->resetErrors();
  if (XGetWindowAttributes(x_->display(), w, &a)) {
    f.overrideRedirect = a.override_redirect != 0;
    f.viewable = a.map_state == IsViewable;
    f.inputOutput = a.c_class == InputOutput;
  } else {
    f.viewable = false;  // gone
  }
  known_[w] = f;
  return f;
}

const std::unordered_set<Window>& X11Stacking::clientHolders() {
  if (holdersKnown_) return holders_;
  holdersKnown_ = true;
  holders_.clear();
  Display* d = x_->display();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, x_->root(), x_->atom("_NET_CLIENT_LIST"), 0, 1 << 16, False, XA_WINDOW, &type, &format,
                         &count, &after, &data) != XSuccess) {
    return holders_;
  }
  std::vector<Window> clients;
  if (data != nullptr && format == 32) {
    // Xlib hands 32-bit items back as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    clients.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  for (Window w : clients) {
    // Up from the client to the root child that holds it (the client itself when unparented).
    for (int depth = 0; w != 0 && depth < 16; ++depth) {
      Window root = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned int n = 0;
      x_->resetErrors();
      if (!XQueryTree(d, w, &root, &parent, &children, &n)) break;
      if (children) XFree(children);
      if (parent == root || parent == 0) {
        holders_.insert(w);
        break;
      }
      w = parent;
    }
  }
  return holders_;
}

void X11Stacking::observe(const XEvent& ev) {
  switch (ev.type) {
    case ConfigureNotify:
    case CirculateNotify:
    case GravityNotify:
      if (ev.xany.window == x_->root()) inPlace_.clear();
      break;
    case PropertyNotify:
      if (ev.xproperty.window == x_->root() && ev.xproperty.atom == x_->atom("_NET_CLIENT_LIST")) {
        holdersKnown_ = false;
        inPlace_.clear();
      }
      break;
    default: break;
  }
  switch (ev.type) {
    case CreateNotify:
      inPlace_.clear();
      if (ev.xcreatewindow.parent == x_->root()) known_.erase(ev.xcreatewindow.window);
      break;
    case DestroyNotify:
      inPlace_.clear();
      holdersKnown_ = false;
      known_.erase(ev.xdestroywindow.window);
      break;
    case ReparentNotify:
      inPlace_.clear();
      holdersKnown_ = false;
      known_.erase(ev.xreparent.window);
      break;
    case MapNotify: {
      inPlace_.clear();
      auto it = known_.find(ev.xmap.window);
      if (it != known_.end()) {
        it->second.viewable = true;
        it->second.overrideRedirect = ev.xmap.override_redirect != 0;
      }
      break;
    }
    case UnmapNotify: {
      inPlace_.clear();
      auto it = known_.find(ev.xunmap.window);
      if (it != known_.end()) it->second.viewable = false;
      break;
    }
    default: break;
  }
}

std::optional<OverlayPlace> X11Stacking::placeOf(Window ours, const std::function<Own(Window)>& ownership,
                                                 std::vector<Window>& stack) {
  Display* d = x_->display();
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, x_->root(), &rootReturn, &parent, &children, &n)) return std::nullopt;
  stack.assign(children, children + n);
  if (children) XFree(children);

  const std::unordered_set<Window>& holders = clientHolders();
  std::vector<Facts> facts;
  std::vector<Own> owner;
  facts.reserve(stack.size());
  owner.reserve(stack.size());
  for (Window w : stack) {
    Own o = ownership(w);
    owner.push_back(o);
    facts.push_back(o != Own::No ? Facts{true, o == Own::Mapped, true} : factsOf(w));
  }
  auto isOwn = [&](size_t i) { return owner[i] != Own::No; };
  auto own = [&](size_t i) { return owner[i] == Own::Mapped; };
  auto frame = [&](size_t i) { return !isOwn(i) && isFrame(facts[i], holders.count(stack[i]) > 0); };
  auto viewable = [&](size_t i) { return facts[i].viewable; };
  size_t oursAt = stack.size();
  for (size_t i = 0; i < stack.size(); ++i) {
    if (stack[i] == ours) oursAt = i;
  }
  return overlayPlace(stack.size(), oursAt, frame, own, viewable);
}

bool X11Stacking::inPlace(Window ours, const std::function<Own(Window)>& ownership) {
  std::vector<Window> stack;
  const std::optional<OverlayPlace> place = placeOf(ours, ownership, stack);
  return place && place->kind == OverlayPlace::Kind::InPlace;
}

std::string X11Stacking::raiseOverlay(Window ours, const std::function<Own(Window)>& ownership) {
  if (std::find(inPlace_.begin(), inPlace_.end(), ours) != inPlace_.end()) return {};
  std::vector<Window> stack;
  const std::optional<OverlayPlace> place = placeOf(ours, ownership, stack);
  if (!place) return {};
  Display* d = x_->display();
  std::ostringstream what;
  switch (place->kind) {
    case OverlayPlace::Kind::InPlace:
      inPlace_.push_back(ours);
      return {};
    case OverlayPlace::Kind::AtTop:
      XRaiseWindow(d, ours);
      return "raised to the top: no frame to stack above";
    case OverlayPlace::Kind::AboveSibling: {
      const Window sibling = stack[static_cast<size_t>(place->sibling)];
      XWindowChanges changes{};
      changes.sibling = sibling;
      changes.stack_mode = Above;
      XConfigureWindow(d, ours, CWSibling | CWStackMode, &changes);
      const bool frame = ownership(sibling) == Own::No;
      what << "stacked directly above " << (frame ? "the topmost frame" : "the overlay's own panel") << " 0x" << std::hex
           << sibling;
      return what.str();
    }
  }
  return {};
}

bool overlayStaysOnTop(const std::shared_ptr<XConnection>& x, double settleSec) {
  Display* d = x->display();
  XSetWindowAttributes a{};
  a.override_redirect = True;
  // One pixel off the screen's corner: nothing of it is ever seen.
  const Window probe = XCreateWindow(d, x->root(), -1, -1, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect, &a);
  X11Stacking stacking(x);
  auto ownership = [probe](Window w) { return w == probe ? X11Stacking::Own::Mapped : X11Stacking::Own::No; };
  XMapWindow(d, probe);
  stacking.raiseOverlay(probe, ownership);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::duration<double>(settleSec));
  XSync(d, False);
  const bool onTop = stacking.inPlace(probe, ownership);
  XDestroyWindow(d, probe);
  XSync(d, False);
  return onTop;
}

}  // namespace platform::linux_impl
