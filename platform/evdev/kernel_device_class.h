#pragma once
// Which kernel input devices are a person's hardware: sysfs places every software device
// (uinput, the kernel's own virtual devices) under devices/virtual, real hardware elsewhere under
// devices. sysfs is readable by everyone, so this works without access to the devices themselves.
#include <filesystem>
#include <optional>
#include <string>

namespace platform::linux_impl {

enum class KernelDeviceClass { Physical, Virtual, Unknown };

// The file system root the kernel's devices are looked for under: WATCHPANE_INPUT_ROOT when set
// and not empty (a tree built by tests), else "/".
std::filesystem::path inputRoot();

// A path inside root with every symbolic link resolved as the kernel would, but never leaving
// root: absolute targets and ".." both stop at root. Nothing when a part is missing or the links
// loop.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root,
                                                   const std::filesystem::path& inside);

// The class of event device "eventN" from root/sys/class/input/eventN. A name that is not of
// that form, or a device sysfs does not know, is Unknown.
KernelDeviceClass classifyEventDevice(const std::filesystem::path& root, const std::string& eventName);

// The same for a device node path as X reports it ("/dev/input/eventN"), looked up by its name.
KernelDeviceClass classifyDeviceNode(const std::filesystem::path& root, const std::string& devicePath);

// What a device can do for a person, from its sysfs capabilities: type (letter keys) and point
// (a left button or a touch surface). A gamepad or a remote does neither.
struct KernelDeviceRoles {
  bool keyboard = false;
  bool pointer = false;
};
KernelDeviceRoles deviceRoles(const std::filesystem::path& root, const std::string& eventName);

// Whether the device is an accelerometer (its input properties say so): its absolute axes
// follow the machine's tilt, not a person's hand.
bool isAccelerometer(const std::filesystem::path& root, const std::string& eventName);

// Whether the name is "event" followed by decimal digits only.
bool isEventDeviceName(const std::string& name);

}  // namespace platform::linux_impl
