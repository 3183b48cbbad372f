#include "platform/wayland/kernel_tap.h"

#include <algorithm>

#include "platform/evdev/kernel_device_class.h"

namespace platform::wayland_impl {

KernelTaps::KernelTaps(std::shared_ptr<WaylandConnection> wl, Clock& clock, double screenWidth, double screenHeight)
    : wl_(std::move(wl)),
      clock_(clock),
      devices_(std::make_shared<linux_impl::KernelInputDevices>(linux_impl::inputRoot(),
                                                                [&clock] { return clock.absoluteTime(); })) {
  devices_->setScreenSize(screenWidth, screenHeight);
  // Compositors move the pointer by relative counts in logical units, the units of points
  // here: the default of one count a point holds at every output scale.
  WaylandConnection::WaitSource source;
  std::weak_ptr<linux_impl::KernelInputDevices> weak = devices_;
  source.descriptors = [weak](std::vector<int>& out) {
    if (auto d = weak.lock()) d->descriptors(out);
  };
  // The connection outlives these taps: its sources check that they are still there.
  source.serve = [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired()) serve();
  };
  source.secondsUntilDue = [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return 1.0e9;
    return std::min(devices_->secondsUntilDue(),
                    taps_.secondsUntilHeldDue(devices_->holding(), clock_.absoluteTime()));
  };
  wl_->addWaitSource(std::move(source));
  wl_->onPointerPosition = [this] { pointerPositioned(); };
}

KernelTaps::~KernelTaps() { wl_->onPointerPosition = nullptr; }

void KernelTaps::pointerPositioned() {
  const double now = clock_.absoluteTime();
  while (!positioned_.empty() && now - positioned_.front() > aimSec) positioned_.pop_front();
  positioned_.push_back(now);
}

bool KernelTaps::takeAimedPressNow() {
  // The compositor read the devices before it told us; what it read is read here too.
  serve();
  const double now = clock_.absoluteTime();
  constexpr double w = linux_impl::KernelInputDevices::clickBackingSec;
  for (double at : positioned_) {
    if (now - at <= aimSec && !devices_->movedNear(at, w)) return false;
  }
  return devices_->takeLeftPressNear(now, w);
}

void KernelTaps::serve() {
  events_.clear();
  devices_->serve(events_);
  taps_.deliverKernel(events_);
  taps_.serveHeld(devices_->holding(), clock_.absoluteTime());
}

}  // namespace platform::wayland_impl
