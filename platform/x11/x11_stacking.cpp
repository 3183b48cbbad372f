#include "platform/x11/x11_stacking.h"

namespace platform::linux_impl {

std::optional<int> overlaySiblingIndex(size_t count, size_t ours, const std::function<bool(size_t)>& managed,
                                       const std::function<bool(size_t)>& own,
                                       const std::function<bool(size_t)>& viewable) {
  int top = -1;
  for (size_t i = count; i-- > 0;) {
    if (managed(i)) {
      top = static_cast<int>(i);
      break;
    }
  }
  int target = top;
  for (size_t j = static_cast<size_t>(top + 1); j < count; ++j) {
    if (j == ours) return std::nullopt;
    if (!viewable(j)) continue;
    if (!own(j)) break;  // another client's window: a menu, a lock screen
    target = static_cast<int>(j);
  }
  return target;
}

X11Stacking::X11Stacking(std::shared_ptr<XConnection> x) : x_(std::move(x)) {
  Display* d = x_->display();
  XWindowAttributes root{};
  long mask = SubstructureNotifyMask;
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

void X11Stacking::observe(const XEvent& ev) {
  switch (ev.type) {
    case ConfigureNotify:
    case CirculateNotify:
    case GravityNotify:
      if (ev.xany.window == x_->root()) inPlace_.clear();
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
      known_.erase(ev.xdestroywindow.window);
      break;
    case ReparentNotify:
      inPlace_.clear();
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

void X11Stacking::raiseOverlay(Window ours, const std::function<Own(Window)>& ownership) {
  if (std::find(inPlace_.begin(), inPlace_.end(), ours) != inPlace_.end()) return;
  Display* d = x_->display();
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, x_->root(), &rootReturn, &parent, &children, &n)) return;
  std::vector<Window> stack(children, children + n);
  if (children) XFree(children);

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
  auto managed = [&](size_t i) {
    return !isOwn(i) && facts[i].viewable && facts[i].inputOutput && !facts[i].overrideRedirect;
  };
  auto viewable = [&](size_t i) { return facts[i].viewable; };
  size_t oursAt = stack.size();
  for (size_t i = 0; i < stack.size(); ++i) {
    if (stack[i] == ours) oursAt = i;
  }
  std::optional<int> sibling = overlaySiblingIndex(stack.size(), oursAt, managed, own, viewable);
  if (!sibling) {
    inPlace_.push_back(ours);
    return;
  }
  const int target = *sibling;
  if (target < 0) {
    XLowerWindow(d, ours);
    return;
  }
  XWindowChanges changes{};
  changes.sibling = stack[static_cast<size_t>(target)];
  changes.stack_mode = Above;
  XConfigureWindow(d, ours, CWSibling | CWStackMode, &changes);
}

}  // namespace platform::linux_impl
