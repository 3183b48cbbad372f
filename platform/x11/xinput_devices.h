#pragma once
// The input devices of the X server as the input services need them: which ones are synthetic
// (XTEST devices, and devices whose kernel device sysfs places among the software devices), and
// the pointer valuators that turn raw motion into deltas.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/events.h"
#include <X11/extensions/XInput.h>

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
  // Its "Device Node" was a kernel software device (uinput) when the device was first seen:
  // any client may set the property later, so a later value is tampering, not a class.
  bool softwareNode = false;
  bool slave = false;
  std::string remoteRelay;  // a remote desktop's own device: "Xvnc", "xrdp"
  std::optional<ValuatorAxis> x;  // valuators 0 and 1
  std::optional<ValuatorAxis> y;
  std::vector<int> scrollValuators;
};

class XInputDevices {
 public:
  explicit XInputDevices(std::shared_ptr<XConnection> x);
  ~XInputDevices();
  XInputDevices(const XInputDevices&) = delete;
  XInputDevices& operator=(const XInputDevices&) = delete;

  // Reads the device list anew (start, hierarchy or device changes).
  void refresh();
  InputDevice* find(int deviceId);

  // Who made input from that (slave) device, as far as the device tells: software for an XTEST
  // device and for one whose kernel device is a software device, the person for the others.
  // A device unknown even after a fresh reading is unknown, so it is never taken for the
  // person's.
  InputOrigin originOf(int deviceId);
  bool isPhysical(int deviceId) { return originOf(deviceId).provenance == Provenance::Person; }

  // Offered every X event: keeps the list current on XI_HierarchyChanged / XI_DeviceChanged,
  // and tells of tampering with the person's devices.
  bool handle(XEvent& event);

  // Whether any device is a remote desktop's own (the display is Xvnc or xrdp).
  bool hasRemoteDevices() const;
  // The button a physical button of that device sends, as its button map says.
  int mappedButton(int deviceId, int button);

  // Another client disabled, floated, relabelled or remapped a device of the person's. X does
  // not say which client; `what` says what happened, for diagnostics.
  void onTampered(std::function<void(const std::string& what)> listener) { tampered_ = std::move(listener); }

 private:
  bool softwareNode(int deviceId);

  std::shared_ptr<XConnection> x_;
  std::filesystem::path inputRoot_;
  void tamper(const std::string& what);
  bool personsDevice(int deviceId) const;

  std::unordered_map<int, InputDevice> devices_;
  std::function<void(const std::string&)> tampered_;
  struct ButtonMap {
    std::vector<unsigned char> map;
    std::vector<unsigned char> first;  // as first read
    double readAt = -1.0e9;
  };
  std::unordered_map<int, ButtonMap> buttonMaps_;
  std::unordered_map<int, XDevice*> opened_;
};

}  // namespace platform::linux_impl
