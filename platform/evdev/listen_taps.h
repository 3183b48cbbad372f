#pragma once
// The listen-only taps of a process and what every desktop's input side feeds them: events
// typed in the desktop's numbering, the kernel's decoded events, and held input seen again as a
// key-down every so often while a hand holds a key or button, as the kernel repeats a held key,
// so a hold never counts down under a hand.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/evdev/kernel_input_decoder.h"

namespace platform::linux_impl {

class ListenTap : public EventTap, public std::enable_shared_from_this<ListenTap> {
 public:
  ListenTap(uint64_t eventMask, TapCallback onEvent) : mask(eventMask), callback(std::move(onEvent)) {}
  uint64_t mask;
  TapCallback callback;
  bool enabled = false;
  bool sourceAdded = false;  // events reach the callback only from the run loop
};

class ListenTapSource : public RunLoopSource {
 public:
  explicit ListenTapSource(std::shared_ptr<ListenTap> t) : tap(std::move(t)) {}
  std::shared_ptr<ListenTap> tap;
};

class ListenTaps {
 public:
  // The run loop's side of a tap, as either desktop's input hands it out: a source that keeps
  // its tap alive, added in any mode (the waits serve the taps in every mode), and enabling.
  static std::shared_ptr<RunLoopSource> sourceFor(EventTap& tap);
  static void sourceAdded(RunLoopSource& source);
  static void enable(EventTap& tap, bool enable);

  void add(const std::shared_ptr<ListenTap>& tap) { taps_.push_back(tap); }
  // To every enabled tap with a run-loop source whose mask takes the event's type.
  void deliver(const InputEvent& event);
  void deliverKernel(const std::vector<KernelEvent>& events);

  // While holding, a key-down at most every heldRepeatSec.
  void serveHeld(bool holding, double now);
  double secondsUntilHeldDue(bool holding, double now) const;
  static constexpr double heldRepeatSec = 0.05;

 private:
  std::vector<std::weak_ptr<ListenTap>> taps_;
  double heldDeliveredAt_ = 0;
};

}  // namespace platform::linux_impl
