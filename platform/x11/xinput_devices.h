#pragma once
// The input devices of the X server as the input services need them: which ones are synthetic
// (XTEST devices, and devices whose kernel device sysfs places among the software devices), and
// the pointer valuators that turn raw motion into deltas.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/events.h"
#include "platform/x11/x_connection.h"

namespace platform::linux_impl {

struct ValuatorAxis {
  int number = -1;
  bool absolute = false;
  double min = 0;
  double max = 0;
  std::optional<double> lastValue;  // absolute axes: the device's last position
};

struct InputDevice {
  bool xtest = false;
  bool softwareNode = false;  // its "Device Node" is a kernel software device (uinput)
  std::optional<ValuatorAxis> x;  // valuators 0 and 1
  std::optional<ValuatorAxis> y;
  std::vector<int> scrollValuators;
};

class XInputDevices {
 public:
  explicit XInputDevices(std::shared_ptr<XConnection> x);

  // Reads the device list anew (start, hierarchy or device changes).
  void refresh();
  InputDevice* find(int deviceId);

  // Who made input from that (slave) device, as far as the device tells: software for an XTEST
  // device and for one whose kernel device is a software device, the person for the others.
  // A device unknown even after a fresh reading is unknown, so it is never taken for the
  // person's.
  InputOrigin originOf(int deviceId);
  bool isPhysical(int deviceId) { return originOf(deviceId).provenance == Provenance::Person; }

  // Offered every X event: keeps the list current on XI_HierarchyChanged / XI_DeviceChanged.
  bool handle(XEvent& event);

 private:
  bool softwareNode(int deviceId);

  std::shared_ptr<XConnection> x_;
  std::filesystem::path inputRoot_;
  std::unordered_map<int, InputDevice> devices_;
};

}  // namespace platform::linux_impl
