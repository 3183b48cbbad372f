#include "platform/wayland/gnome_idle_monitor.h"
#include "platform/wayland/idle_signal.h"
#include "platform/wayland/wayland_desktop.h"

namespace platform::wayland_impl {

namespace {

// The input services of a Wayland session. A client sees no other client's input, so the
// person's input is known from the compositor's idle signal, which every kind of input resets:
// the idle protocols where the compositor offers one, else GNOME's idle monitor.
class SessionInput : public WaylandInput {
 public:
  SessionInput(std::shared_ptr<WaylandConnection> wl, Clock& clock, Input* keys)
      : wl_(std::move(wl)), clock_(clock), keys_(keys) {}

  std::shared_ptr<EventTap> tapCreate(TapLocation, TapPlacement, TapOptions, uint64_t, TapCallback) override {
    return nullptr;
  }
  std::shared_ptr<RunLoopSource> createRunLoopSource(EventTap&, long) override { return nullptr; }
  void addRunLoopSource(RunLoopSource&, RunLoopMode) override {}
  void tapEnable(EventTap&, bool) override {}

  double secondsSinceLastEventType(EventSourceState, uint32_t) override {
    IdleSource* idle = idleSource();
    return idle ? idle->secondsSinceInput(kNeverSeen) : kNeverSeen;
  }

  std::shared_ptr<EventSource> createEventSource(EventSourceState state) override {
    return keys_ ? keys_->createEventSource(state) : nullptr;
  }
  std::optional<KeyEvent> createKeyboardEvent(EventSource* source, uint16_t key, bool down) override {
    if (!keys_) return std::nullopt;
    return keys_->createKeyboardEvent(source, key, down);
  }
  void postToPid(pid_t pid, const KeyEvent& event) override {
    if (keys_) keys_->postToPid(pid, event);
  }

  std::string signalInEffect() override {
    IdleSource* idle = idleSource();
    return idle ? idle->name() : "none";
  }
  // Without the kernel's devices no click can be vouched for: every click is refused.
  ClickSource clickSource() override {
    return [] { return int64_t{-1}; };
  }

 private:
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
  bool idleLookedFor_ = false;
  std::unique_ptr<IdleSource> idle_;
  Input* keys_;
};

}  // namespace

std::unique_ptr<WaylandInput> makeWaylandInput(std::shared_ptr<WaylandConnection> wl, Clock& clock, Input* keys) {
  return std::make_unique<SessionInput>(std::move(wl), clock, keys);
}

}  // namespace platform::wayland_impl
