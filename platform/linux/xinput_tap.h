#pragma once
// The listen-only input tap over XInput2 raw events on the root window: every pointer motion,
// button press and key press of the master devices, typed in the desktop's event numbering and
// classified by the device it came from.
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/input.h"
#include "platform/linux/x_connection.h"
#include "platform/linux/xinput_devices.h"

namespace platform::linux_impl {

class XInputTap : public EventTap, public std::enable_shared_from_this<XInputTap> {
 public:
  XInputTap(uint64_t eventMask, TapCallback onEvent) : mask(eventMask), callback(std::move(onEvent)) {}
  uint64_t mask;
  TapCallback callback;
  bool enabled = false;
  bool sourceAdded = false;  // events reach the callback only from the run loop
};

class XInputTapSource : public RunLoopSource {
 public:
  explicit XInputTapSource(std::shared_ptr<XInputTap> source) : tap(std::move(source)) {}
  std::shared_ptr<XInputTap> tap;
};

class XRawInput {
 public:
  XRawInput(std::shared_ptr<XConnection> x, std::shared_ptr<XInputDevices> devices);

  // Selects the raw events on the root window; false when the server refuses.
  bool select();
  void addTap(const std::shared_ptr<XInputTap>& tap) { taps_.push_back(tap); }

  // Offered every X event; consumes the raw events.
  bool handle(XEvent& event);

  // The event a raw event stands for, typed; nothing for events that stand for none (a button
  // release of the wheel). Keeps the button state that tells drags from moves.
  std::optional<InputEvent> translate(int evtype, const void* data);

 private:
  void deliver(const InputEvent& event);

  std::shared_ptr<XConnection> x_;
  std::shared_ptr<XInputDevices> devices_;
  std::vector<std::weak_ptr<XInputTap>> taps_;
  std::bitset<256> held_;
};

}  // namespace platform::linux_impl
