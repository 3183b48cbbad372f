#pragma once
// The input tap of a Wayland session: the kernel's input devices, read without grabbing. A
// Wayland client sees no other client's input, so only the kernel can tell the person's hand
// (a physical device) from synthetic input (the compositor's virtual keyboard and pointer, which
// never reach a kernel device, and uinput devices, which sysfs places under devices/virtual).
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/input.h"
#include "platform/evdev/kernel_input.h"
#include "platform/evdev/listen_taps.h"
#include "platform/system.h"
#include "platform/wayland/wayland_connection.h"

namespace platform::wayland_impl {

// The devices, served by the connection's waits, feeding the taps.
class KernelTaps {
 public:
  KernelTaps(std::shared_ptr<WaylandConnection> wl, Clock& clock, double screenWidth, double screenHeight);
  ~KernelTaps();

  // Whether any device can be read: the kernel is then the authority on input.
  bool active() const { return devices_->active(); }
  void addTap(const std::shared_ptr<linux_impl::ListenTap>& tap) { taps_.add(tap); }
  // The compositor moved the pointer over one of our surfaces now.
  void pointerPositioned();
  // Whether a press on a panel now is the person's aimed click: every position the compositor
  // gave the pointer over our surfaces in the aimSec before had a physical device's motion
  // read with it, and a physical left press (or tap) read within 0.1 s of now is there to back
  // it; that press is then taken, so it backs one click only.
  bool takeAimedPressNow();
  static constexpr double aimSec = 0.3;

 private:
  void serve();

  std::shared_ptr<WaylandConnection> wl_;
  Clock& clock_;
  std::shared_ptr<linux_impl::KernelInputDevices> devices_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  linux_impl::ListenTaps taps_;
  std::vector<linux_impl::KernelEvent> events_;
  std::deque<double> positioned_;  // when, newest last
};

}  // namespace platform::wayland_impl
