#include "platform/linux/idle_reading.h"
#include "platform/wayland/gnome_idle_monitor.h"
#include "platform/wayland/idle_signal.h"
#include "platform/wayland/kernel_tap.h"
#include "platform/wayland/wayland_screens.h"
#include "platform/wayland/wayland_desktop.h"

namespace platform::wayland_impl {

namespace {

// The input services of a Wayland session. A client sees no other client's input: the kernel's
// devices are the authority where they can be read; else the compositor's idle signal, which
// every kind of input resets, stands in (the idle protocols where the compositor offers one,
// else GNOME's idle monitor), and no click can be vouched for.
class SessionInput : public WaylandInput {
 public:
  SessionInput(std::shared_ptr<WaylandConnection> wl, Clock& clock, Input* keys)
      : wl_(std::move(wl)), clock_(clock), keys_(keys) {}

  std::shared_ptr<InputWatch> watchInput(InputKinds kinds, InputListener listener) override {
    KernelTaps* k = kernel();
    if (!listener || !k->active()) return nullptr;
    auto tap = std::make_shared<linux_impl::ListenTap>(kinds, std::move(listener));
    k->addTap(tap);
    return tap;
  }

  double secondsSinceInput(InputKinds) override {
    IdleSource* idle = idleSource();
    if (idle == nullptr) return kNeverSeen;
    return reading_.seconds(clock_.absoluteTime(), [idle] { return idle->secondsSinceInput(kNeverSeen); });
  }

  bool postKey(pid_t pid, Key key, bool down) override { return keys_ != nullptr && keys_->postKey(pid, key, down); }

  bool seesPersonInput() override { return signalInEffect() != "none"; }

  std::string signalInEffect() override {
    if (kernel()->active()) return "kernel devices";
    IdleSource* idle = idleSource();
    return idle ? idle->name() : "none";
  }
  // A click is the person's with a physical press read by the kernel behind it, at a pointer
  // position the person's hand brought it to; without the kernel's devices no click can be
  // vouched for, and every one is refused.
  ClickSource clickSource() override {
    return [this] {
      KernelTaps* k = kernel();
      if (!k->active()) return InputOrigin::unknown("no kernel device to vouch for clicks");
      if (!k->takeAimedPressNow()) return InputOrigin::software("no physical press of the kernel's devices behind it");
      return InputOrigin::person("a physical kernel device's press");
    };
  }

 private:
  // Opened when first asked for: the overlay's tap at start-up, before any click.
  KernelTaps* kernel() {
    if (!kernel_) {
      LayoutRect first{0, 0, 0, 0};
      auto outputs = WaylandScreens(wl_).ordered();
      if (!outputs.empty()) first = logicalRect(*outputs.front());
      kernel_ = std::make_unique<KernelTaps>(wl_, clock_, static_cast<double>(first.width),
                                             static_cast<double>(first.height));
    }
    return kernel_.get();
  }

  // Made when first asked for: only the overlay asks, and only without a tap.
  IdleSource* idleSource() {
    if (!idleLookedFor_) {
      idleLookedFor_ = true;
      idle_ = IdleSignal::create(wl_, clock_);
      if (!idle_) idle_ = makeGnomeIdleMonitor();
    }
    return idle_.get();
  }

  // Counters that never saw input.
  static constexpr double kNeverSeen = 1.0e9;
  std::shared_ptr<WaylandConnection> wl_;
  Clock& clock_;
  linux_impl::IdleReading reading_;
  bool idleLookedFor_ = false;
  std::unique_ptr<IdleSource> idle_;
  std::unique_ptr<KernelTaps> kernel_;
  Input* keys_;
};

}  // namespace

std::unique_ptr<WaylandInput> makeWaylandInput(std::shared_ptr<WaylandConnection> wl, Clock& clock, Input* keys) {
  return std::make_unique<SessionInput>(std::move(wl), clock, keys);
}

}  // namespace platform::wayland_impl
