#pragma once
// The input tap of a Wayland session: the kernel's input devices, read without grabbing. A
// Wayland client sees no other client's input, so only the kernel can tell the person's hand
// (a physical device) from synthetic input (the compositor's virtual keyboard and pointer, which
// never reach a kernel device, and uinput devices, which sysfs places under devices/virtual).
#include <cstdint>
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
  // A physical left press within 0.1 s of now, taken so that it backs one click only.
  bool takeLeftPressNow();

 private:
  void serve();

  std::shared_ptr<WaylandConnection> wl_;
  Clock& clock_;
  std::shared_ptr<linux_impl::KernelInputDevices> devices_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  linux_impl::ListenTaps taps_;
  std::vector<linux_impl::KernelEvent> events_;
};

}  // namespace platform::wayland_impl
