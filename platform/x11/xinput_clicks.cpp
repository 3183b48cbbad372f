#include "platform/x11/xinput_clicks.h"

#include <algorithm>

#include <X11/extensions/XInput2.h>

namespace platform::linux_impl {

namespace {

// Read times older than this decide nothing any more.
constexpr double kMemorySec = 1.0;

int countNear(const std::deque<double>& times, double t, double window) {
  return static_cast<int>(std::count_if(times.begin(), times.end(), [&](double s) { return s >= t - window && s <= t + window; }));
}

}  // namespace

XPanelClicks::XPanelClicks(std::shared_ptr<XConnection> x, std::shared_ptr<XInputDevices> devices,
                           std::function<double()> now)
    : x_(std::move(x)), devices_(std::move(devices)), now_(std::move(now)) {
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
  // Only while the pointer is over a panel that takes clicks: elsewhere X sends nothing.
  XISetMask(bits, XI_Motion);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(x_->display(), window, &mask, 1);
}

void XPanelClicks::physicalLeftPress() {
  const double now = now_();
  forget(now);
  rawPresses_.push_back(now);
}

void XPanelClicks::moved(int deviceId, int sourceId) {
  const double now = now_();
  forget(now);
  // A warp is the master device moving by itself; XTEST and software devices are no hand.
  const Provenance from = devices_->originOf(sourceId).provenance;
  if (sourceId == deviceId || (from != Provenance::Person && from != Provenance::RemotePerson)) {
    foreignMoveAt_ = now;
  } else {
    handMoves_.push_back(now);
  }
}

void XPanelClicks::forget(double now) {
  for (auto* times : {&rawPresses_, &panelPresses_, &handMoves_}) {
    while (!times->empty() && now - times->front() > kMemorySec) times->pop_front();
  }
}

bool XPanelClicks::handle(XEvent& event) {
  if (event.type == CreateNotify) {
    const XCreateWindowEvent& created = event.xcreatewindow;
    if (created.override_redirect && x_->panelForWindow && x_->panelForWindow(created.window)) watch(created.window);
    return false;  // others follow the stacking too
  }
  if (event.type != GenericEvent || event.xcookie.extension != x_->xiOpcode() || event.xcookie.data == nullptr ||
      (event.xcookie.evtype != XI_ButtonPress && event.xcookie.evtype != XI_Motion)) {
    return false;
  }
  const auto* press = static_cast<const XIDeviceEvent*>(event.xcookie.data);
  if (!x_->panelForWindow) return false;
  const std::optional<PanelWindowInfo> panel = x_->panelForWindow(press->event);
  if (!panel) return false;
  if (event.xcookie.evtype == XI_Motion) {
    moved(press->deviceid, press->sourceid);
    return true;
  }
  // Only the left button clicks; the other buttons and the wheel (buttons 4 to 7) do nothing.
  if (press->detail != 1) return true;

  AppEvent click;
  click.kind = AppEvent::Kind::LeftMouseDown;
  click.windowId = panel->windowId;
  // X counts from the window's top left, views from its bottom left.
  click.locationInWindow = Point{(press->event_x - panel->left) / panel->scale,
                                 (panel->top + panel->height - press->event_y) / panel->scale};
  click.origin = devices_->originOf(press->sourceid);
  // The raw press of the same input was seen first: a request behind it makes it its sender's.
  if (senders_) {
    if (auto sent = senders_->pressSender(press->sourceid, press->time); sent && sent->first) {
      click.origin = InputOrigin::software("an XTEST request", sent->second);
    }
  }
  const double now = now_();
  forget(now);
  // X sends the motions before the press they led to: how the pointer got here is known now.
  if ((click.origin->provenance == Provenance::Person || click.origin->provenance == Provenance::RemotePerson) &&
      !aimedByHand(now)) {
    click.origin = InputOrigin::software("a warp or synthetic motion brought the pointer to the panel");
  }
  if (click.origin->provenance == Provenance::Person && kernelInEffect()) {
    panelPresses_.push_back(now);
    waiting_.push_back(Waiting{click, now});
    resolve();
  } else {
    x_->appEvents.push_back(click);
  }
  return true;
}

bool XPanelClicks::aimedByHand(double t) const { return t - foreignMoveAt_ > aimSec; }

bool XPanelClicks::backedByKernel(double t) {
  const double w = clickBackingSec;
  // Every raw press of a physical X device in the window has a kernel press of its own; more
  // panel presses than kernel presses to back them: none counts.
  if (countNear(rawPresses_, t, w) > kernel_->leftPressesNear(t, w)) return false;
  if (countNear(panelPresses_, t, w) > kernel_->untakenLeftPressesNear(t, w)) return false;
  // The hand's motion over the panel was a hand's indeed.
  for (auto it = std::lower_bound(handMoves_.begin(), handMoves_.end(), t - aimSec); it != handMoves_.end() && *it <= t;
       ++it) {
    if (!kernel_->movedNear(*it, w)) return false;
  }
  return kernel_->takeLeftPressNear(t, w);
}

void XPanelClicks::resolve() {
  if (waiting_.empty()) return;
  const double now = now_();
  while (!waiting_.empty()) {
    Waiting& first = waiting_.front();
    if (kernelInEffect()) {
      // Its window is still open, or a finger that landed with it may still lift as a tap.
      const bool open = now >= first.readAt && (now - first.readAt <= clickBackingSec ||
                                                kernel_->tapPendingNear(first.readAt, clickBackingSec));
      if (open) return;
      if (!backedByKernel(first.readAt)) {
        first.click.origin = InputOrigin::software("no physical press of the kernel's devices behind it");
      }
    } else {
      first.click.origin = InputOrigin::unknown("the kernel's devices that were to back it went");
    }
    x_->appEvents.push_back(first.click);
    waiting_.pop_front();
  }
}

double XPanelClicks::secondsUntilDue() const {
  if (waiting_.empty()) return 1.0e9;
  // Just past the window, so the verdict is known when the wait ends; a pending tap is looked
  // at again soon.
  const double due = waiting_.front().readAt + clickBackingSec + 0.001 - now_();
  return due > 0 ? due : 0.01;
}

}  // namespace platform::linux_impl
