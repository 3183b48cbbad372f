#pragma once
// Clicks on the panels: XInput2 button presses selected on every panel window, so a click
// carries its source device like the tap's events; left-button presses become application
// events for the run loop's pump. Where the kernel's devices can be read, a press is the
// person's only when a physical device reported a left press read within clickBackingSec of it
// (before or after): a press waits that long for its kernel press, and without one it is a
// synthetic click, however X names its device.
#include <deque>
#include <functional>
#include <memory>

#include "platform/evdev/kernel_input.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/xinput_devices.h"

namespace platform::linux_impl {

class XPanelClicks {
 public:
  XPanelClicks(std::shared_ptr<XConnection> x, std::shared_ptr<XInputDevices> devices);

  // Selects the button presses on a panel window (announced by the application, or seen
  // created on the root window).
  void watch(Window window);
  // Offered every X event; consumes the presses on panel windows.
  bool handle(XEvent& event);

  // Clicks are backed by the kernel's presses; now tells when a press was read.
  void useKernel(std::shared_ptr<KernelInputDevices> kernel, std::function<double()> now);
  // Hands on the waiting presses whose verdict is known by now.
  void resolve();
  double secondsUntilDue() const;
  static constexpr double clickBackingSec = KernelInputDevices::clickBackingSec;

 private:
  struct Waiting {
    AppEvent click;
    double readAt = 0;
  };
  std::shared_ptr<XConnection> x_;
  std::shared_ptr<XInputDevices> devices_;
  std::shared_ptr<KernelInputDevices> kernel_;
  std::function<double()> now_;
  std::deque<Waiting> waiting_;
};

}  // namespace platform::linux_impl
