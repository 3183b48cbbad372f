#pragma once
// Clicks on the panels: XInput2 button presses selected on every panel window, so a click
// carries its source device like the tap's events; left-button presses become application
// events for the run loop's pump.
#include <memory>

#include "platform/linux/x_connection.h"
#include "platform/linux/xinput_devices.h"

namespace platform::linux_impl {

class XPanelClicks {
 public:
  XPanelClicks(std::shared_ptr<XConnection> x, std::shared_ptr<XInputDevices> devices);

  // Selects the button presses on a panel window (announced by the application, or seen
  // created on the root window).
  void watch(Window window);
  // Offered every X event; consumes the presses on panel windows.
  bool handle(XEvent& event);

 private:
  std::shared_ptr<XConnection> x_;
  std::shared_ptr<XInputDevices> devices_;
};

}  // namespace platform::linux_impl
