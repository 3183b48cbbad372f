#pragma once
// The input watches of a process and what every desktop's input side feeds them: typed events
// with their origin, the kernel's decoded events, and held input seen again as a key-down every
// so often while a hand holds a key or button, as the kernel repeats a held key, so a hold
// never counts down under a hand.
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/evdev/kernel_input_decoder.h"

namespace platform::linux_impl {

class ListenTap : public InputWatch {
 public:
  ListenTap(InputKinds wanted, InputListener onEvent) : kinds(wanted), listener(std::move(onEvent)) {}
  InputKinds kinds;
  InputListener listener;
};

class ListenTaps {
 public:
  void add(const std::shared_ptr<ListenTap>& tap) { taps_.push_back(tap); }
  // To every watch that takes the event's kind.
  void deliver(const InputEvent& event);
  void deliverKernel(const std::vector<KernelEvent>& events);

  // While holding, a key-down at most every heldRepeatSec.
  void serveHeld(bool holding, double now);
  double secondsUntilHeldDue(bool holding, double now) const;
  static constexpr double heldRepeatSec = 0.05;

  // The origins of what the kernel's devices report.
  static InputOrigin kernelOrigin(bool software);

 private:
  std::vector<std::weak_ptr<ListenTap>> taps_;
  double heldDeliveredAt_ = 0;
};

}  // namespace platform::linux_impl
