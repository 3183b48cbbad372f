#include "platform/wayland/kernel_tap.h"

#include <algorithm>

#include "platform/linux/kernel_device_class.h"

namespace platform::wayland_impl {

namespace {

// A key or button held on a physical device is input going on: seen again this often.
constexpr double kHeldRepeatSec = 0.1;
// A click is the person's when a physical left press was read this close to it.
constexpr double kClickWindowSec = 0.1;

}  // namespace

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
    double due = devices_->secondsUntilDue();
    if (devices_->holding()) {
      due = std::min(due, std::max(0.0, heldDeliveredAt_ + kHeldRepeatSec - clock_.absoluteTime()));
    }
    return due;
  };
  wl_->addWaitSource(std::move(source));
}

KernelTaps::~KernelTaps() = default;

bool KernelTaps::takeLeftPressNow() {
  serve();
  return devices_->takeLeftPressNear(clock_.absoluteTime(), kClickWindowSec);
}

void KernelTaps::serve() {
  events_.clear();
  devices_->serve(events_);
  for (const auto& k : events_) {
    if (k.type == 0) continue;
    InputEvent event;
    event.type = k.type;
    event.sourceUnixProcessId = k.sourceUnixProcessId;
    event.deltaX = k.deltaX;
    event.deltaY = k.deltaY;
    deliver(event);
  }
  const double now = clock_.absoluteTime();
  if (devices_->holding() && (now - heldDeliveredAt_ >= kHeldRepeatSec || now < heldDeliveredAt_)) {
    heldDeliveredAt_ = now;
    InputEvent held;
    held.type = eventtype::KeyDown;
    held.sourceUnixProcessId = 0;
    deliver(held);
  }
}

void KernelTaps::deliver(const InputEvent& event) {
  // Taken out first: a callback may create or drop taps.
  std::vector<std::shared_ptr<KernelTap>> receivers;
  std::erase_if(taps_, [](const std::weak_ptr<KernelTap>& t) { return t.expired(); });
  for (const auto& weak : taps_) {
    auto tap = weak.lock();
    if (tap && tap->enabled && tap->sourceAdded && event.type < 64 && ((tap->mask >> event.type) & 1u) != 0) {
      receivers.push_back(std::move(tap));
    }
  }
  for (const auto& tap : receivers) tap->callback(event.type, event);
}

}  // namespace platform::wayland_impl
