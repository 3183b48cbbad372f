#include "platform/x11/xinput_clicks.h"

#include <algorithm>

#include <X11/extensions/XInput2.h>

namespace platform::linux_impl {

XPanelClicks::XPanelClicks(std::shared_ptr<XConnection> x, std::shared_ptr<XInputDevices> devices)
    : x_(std::move(x)), devices_(std::move(devices)) {
  // Panel windows are also found as they appear on the root window, for an application that
  // does not announce them; the root's other selections of this connection are kept.
  Display* d = x_->display();
  XWindowAttributes root{};
  long mask = SubstructureNotifyMask;
  if (XGetWindowAttributes(d, x_->root(), &root) != 0) mask |= root.your_event_mask;
  XSelectInput(d, x_->root(), mask);
}

void XPanelClicks::watch(Window window) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_ButtonPress);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(x_->display(), window, &mask, 1);
}

bool XPanelClicks::handle(XEvent& event) {
  if (event.type == CreateNotify) {
    const XCreateWindowEvent& created = event.xcreatewindow;
    if (created.override_redirect && x_->panelForWindow && x_->panelForWindow(created.window)) watch(created.window);
    return false;  // others follow the stacking too
  }
  if (event.type != GenericEvent || event.xcookie.extension != x_->xiOpcode() || event.xcookie.data == nullptr ||
      event.xcookie.evtype != XI_ButtonPress) {
    return false;
  }
  const auto* press = static_cast<const XIDeviceEvent*>(event.xcookie.data);
  if (!x_->panelForWindow) return false;
  const std::optional<PanelWindowInfo> panel = x_->panelForWindow(press->event);
  if (!panel) return false;
  // Only the left button clicks; the other buttons and the wheel (buttons 4 to 7) do nothing.
  if (press->detail != 1) return true;

  InputEvent system;
  system.type = eventtype::LeftMouseDown;
  system.sourceUnixProcessId = devices_->sourceProcessId(press->sourceid);
  system.sourceUserData = 0;
  const double rootHeight = DisplayHeight(x_->display(), x_->screenNumber());
  system.location = Point{press->root_x, rootHeight - press->root_y};

  AppEvent click;
  click.kind = AppEvent::Kind::LeftMouseDown;
  click.windowId = panel->windowId;
  // X counts from the window's top left, views from its bottom left.
  click.locationInWindow = Point{(press->event_x - panel->left) / panel->scale,
                                 (panel->top + panel->height - press->event_y) / panel->scale};
  click.cgEvent = system;
  if (system.sourceUnixProcessId == 0 && kernel_ && kernel_->active()) {
    waiting_.push_back(Waiting{click, now_()});
    resolve();
  } else {
    x_->appEvents.push_back(click);
  }
  return true;
}

void XPanelClicks::useKernel(std::shared_ptr<KernelInputDevices> kernel, std::function<double()> now) {
  kernel_ = std::move(kernel);
  now_ = std::move(now);
}

void XPanelClicks::resolve() {
  if (!kernel_) return;
  const double now = now_();
  while (!waiting_.empty()) {
    Waiting& first = waiting_.front();
    if (!kernel_->takeLeftPressNear(first.readAt, clickBackingSec)) {
      // Still in time for its kernel press: it waits, and the presses after it with it.
      if (now - first.readAt <= clickBackingSec && now >= first.readAt) return;
      first.click.cgEvent->sourceUnixProcessId = -1;  // no hand behind it
    }
    x_->appEvents.push_back(first.click);
    waiting_.pop_front();
  }
}

double XPanelClicks::secondsUntilDue() const {
  if (waiting_.empty() || !now_) return 1.0e9;
  // Just past the window, so the verdict is known when the wait ends.
  return std::max(0.0, waiting_.front().readAt + clickBackingSec + 0.001 - now_());
}

}  // namespace platform::linux_impl
