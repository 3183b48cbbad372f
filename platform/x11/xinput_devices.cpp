#include "platform/x11/xinput_devices.h"

#include <chrono>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/extensions/XInput2.h>

#include "platform/evdev/kernel_device_class.h"

namespace platform::linux_impl {

namespace {

// The devices a remote desktop server makes for its viewers' input.
std::string remoteRelayOfDevice(const std::string& name) {
  if (name.rfind("TigerVNC ", 0) == 0) return "Xvnc";
  if (name == "xrdpMouse" || name == "xrdpKeyboard") return "xrdp";
  return {};
}

ValuatorAxis axisFrom(const XIValuatorClassInfo& v) {
  ValuatorAxis axis;
  axis.number = v.number;
  axis.absolute = v.mode == XIModeAbsolute && v.max > v.min;
  axis.min = v.min;
  axis.max = v.max;
  return axis;
}

}  // namespace

XInputDevices::XInputDevices(std::shared_ptr<XConnection> x) : x_(std::move(x)), inputRoot_(inputRoot()) {
  // Device ids come and go (and differ from server to server): follow the hierarchy.
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_HierarchyChanged);
  XISetMask(bits, XI_DeviceChanged);
  XISetMask(bits, XI_PropertyEvent);
  XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(x_->display(), x_->root(), &mask, 1);
  refresh();
}

void XInputDevices::refresh() {
  std::unordered_map<int, InputDevice> fresh;
  std::vector<int> pending;
  int count = 0;
  XIDeviceInfo* info = XIQueryDevice(x_->display(), XIAllDevices, &count);
  for (int i = 0; info != nullptr && i < count; ++i) {
    InputDevice device;
    // XTEST devices are named so by the server ("Virtual core XTEST pointer", ...).
    device.xtest = info[i].name != nullptr && std::strstr(info[i].name, "XTEST") != nullptr;
    device.remoteRelay = remoteRelayOfDevice(info[i].name != nullptr ? info[i].name : "");
    device.slave = info[i].use == XISlavePointer || info[i].use == XISlaveKeyboard || info[i].use == XIFloatingSlave;
    if (device.slave) {
      auto old = devices_.find(info[i].deviceid);
      device.softwareNode = old != devices_.end() ? old->second.softwareNode : softwareNode(info[i].deviceid);
    }
    for (int c = 0; c < info[i].num_classes; ++c) {
      const XIAnyClassInfo* any = info[i].classes[c];
      if (any->type == XIValuatorClass) {
        const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(any);
        if (v->number == 0) device.x = axisFrom(*v);
        if (v->number == 1) device.y = axisFrom(*v);
      } else if (any->type == XIScrollClass) {
        device.scrollValuators.push_back(reinterpret_cast<const XIScrollClassInfo*>(any)->number);
      }
    }
    // An absolute device keeps its last position across a re-reading of the list.
    if (auto old = devices_.find(info[i].deviceid); old != devices_.end()) {
      if (device.x && old->second.x) device.x->lastValue = old->second.x->lastValue;
      if (device.y && old->second.y) device.y->lastValue = old->second.y->lastValue;
    }
    const bool pointer = info[i].use == XISlavePointer || info[i].use == XIFloatingSlave;
    const bool firstSight = devices_.find(info[i].deviceid) == devices_.end();
    fresh[info[i].deviceid] = std::move(device);
    // A button map is known from the start, so a later remap is seen for what it is.
    if (pointer && firstSight && !fresh[info[i].deviceid].xtest) pending.push_back(info[i].deviceid);
  }
  if (info != nullptr) XIFreeDeviceInfo(info);
  devices_ = std::move(fresh);
  for (int id : pending) mappedButton(id, 1);
}

InputDevice* XInputDevices::find(int deviceId) {
  auto it = devices_.find(deviceId);
  if (it == devices_.end()) {
    refresh();
    it = devices_.find(deviceId);
  }
  return it == devices_.end() ? nullptr : &it->second;
}

InputOrigin XInputDevices::originOf(int deviceId) {
  const InputDevice* device = find(deviceId);
  if (device == nullptr) return InputOrigin::unknown("a device X does not list");
  if (device->xtest) return InputOrigin::software("an XTEST device");
  if (!device->remoteRelay.empty()) {
    return InputOrigin::remotePerson(device->remoteRelay, "the remote desktop's own device");
  }
  if (device->softwareNode) return InputOrigin::software("an X device whose kernel device is made by software");
  return InputOrigin::person("an X device of the server");
}

bool XInputDevices::softwareNode(int deviceId) {
  // The input driver names the kernel device it reads; sysfs, readable by everyone, says
  // whether that device is hardware or made by software (uinput).
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = x_->atom("Device Node");
  const int status = XIGetProperty(x_->display(), deviceId, property, 0, 256, False, XA_STRING, &type, &format,
                                   &items, &after, &data);
  bool software = false;
  if (status == XSuccess && data != nullptr && type == XA_STRING && format == 8) {
    const std::string node(reinterpret_cast<const char*>(data), items);
    software = classifyDeviceNode(inputRoot_, node.c_str()) == KernelDeviceClass::Virtual;
  }
  if (data != nullptr) XFree(data);
  return software;
}

bool XInputDevices::hasRemoteDevices() const {
  for (const auto& [id, device] : devices_) {
    if (!device.remoteRelay.empty()) return true;
  }
  return false;
}

bool XInputDevices::personsDevice(int deviceId) const {
  auto it = devices_.find(deviceId);
  return it != devices_.end() && it->second.slave && !it->second.xtest && !it->second.softwareNode;
}

// The devices opened to read their button maps are the server's to free.
XInputDevices::~XInputDevices() {
  for (auto& [id, device] : opened_) {
    if (device != nullptr) XCloseDevice(x_->display(), device);
  }
}

void XInputDevices::tamper(const std::string& what) {
  if (tampered_) tampered_(what);
}

int XInputDevices::mappedButton(int deviceId, int button) {
  if (button < 1) return button;
  ButtonMap& entry = buttonMaps_[deviceId];
  const double now = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count()) /
                     1000.0;
  // Read again at most twice a second: a flood of presses costs no round trips.
  if (now - entry.readAt > 0.5) {
    entry.readAt = now;
    XDevice*& device = opened_[deviceId];
    if (device == nullptr) device = XOpenDevice(x_->display(), static_cast<XID>(deviceId));
    unsigned char map[256] = {};
    const int count = device != nullptr ? XGetDeviceButtonMapping(x_->display(), device, map, 256) : 0;
    entry.map.assign(map, map + (count > 0 ? count : 0));
    if (entry.first.empty()) {
      entry.first = entry.map;
    } else if (entry.map != entry.first && personsDevice(deviceId)) {
      entry.first = entry.map;
      tamper("the button map of device " + std::to_string(deviceId) + " changed");
    }
  }
  if (static_cast<size_t>(button) > entry.map.size()) return button;
  return entry.map[static_cast<size_t>(button) - 1];
}

bool XInputDevices::handle(XEvent& event) {
  if (event.type != GenericEvent || event.xcookie.extension != x_->xiOpcode() || event.xcookie.data == nullptr) {
    return false;
  }
  if (event.xcookie.evtype == XI_PropertyEvent) {
    const auto* changed = static_cast<const XIPropertyEvent*>(event.xcookie.data);
    if (personsDevice(changed->deviceid) &&
        (changed->property == x_->atom("Device Node") || changed->property == x_->atom("Device Enabled"))) {
      char* name = XGetAtomName(x_->display(), changed->property);
      tamper(std::string("\"") + (name != nullptr ? name : "?") + "\" of device " + std::to_string(changed->deviceid) +
             " changed");
      if (name != nullptr) XFree(name);
    }
    return false;
  }
  if (event.xcookie.evtype == XI_HierarchyChanged) {
    const auto* changed = static_cast<const XIHierarchyEvent*>(event.xcookie.data);
    for (int i = 0; i < changed->num_info; ++i) {
      const XIHierarchyInfo& info = changed->info[i];
      if ((info.flags & (XIDeviceDisabled | XISlaveDetached)) != 0 && personsDevice(info.deviceid)) {
        tamper(std::string("device ") + std::to_string(info.deviceid) +
               ((info.flags & XIDeviceDisabled) != 0 ? " was disabled" : " was floated"));
      }
    }
    refresh();
  } else if (event.xcookie.evtype == XI_DeviceChanged) {
    // A master switching between its slaves changes nothing in the list.
    const auto* changed = static_cast<const XIDeviceChangedEvent*>(event.xcookie.data);
    if (changed->reason == XIDeviceChange) refresh();
  }
  // Others may want these too.
  return false;
}

}  // namespace platform::linux_impl
