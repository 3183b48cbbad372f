#pragma once
// The kernel's input devices (ROOT/dev/input/event*), read without grabbing so the person's
// input flows on untouched: opened as they appear and closed as they go, each classed by sysfs
// (a software device is no person's hand), each record decoded and timed when it is read.
// Nothing here knows a window system; a desktop polls the descriptors and serves the reader.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/evdev/kernel_device_class.h"
#include "platform/evdev/kernel_input_decoder.h"

namespace platform::linux_impl {

class KernelInputDevices {
 public:
  // now: the absolute time events are stamped with.
  KernelInputDevices(std::filesystem::path root, std::function<double()> now);
  ~KernelInputDevices();
  KernelInputDevices(const KernelInputDevices&) = delete;
  KernelInputDevices& operator=(const KernelInputDevices&) = delete;

  // Whether the kernel is the authority on input: a physical keyboard and a physical pointing
  // device can be read. Devices that cannot type or point (a gamepad, which desktops often let
  // every user read) leave the person's keys and moves to the window system.
  bool active() const { return authority_; }
  // The descriptors to poll for reading (the devices and the watch on their folder).
  void descriptors(std::vector<int>& out) const;
  // Seconds until the reader wants serving with nothing readable: its look at the folder,
  // every second while the folder cannot be watched.
  double secondsUntilDue() const;

  // Reads every record that can be read now, without waiting; follows devices that came or
  // went. The events of finished frames are appended to out.
  void serve(std::vector<KernelEvent>& out);

  // A physical device holds a key or button down.
  bool holding() const;

  // What backs a click on a panel. A physical left press, or a tap, is "near" t when it was
  // read within window seconds of t, before or after (a tap: its landing or its lift).
  // How close to a click its physical press must be read for the click to be the person's.
  static constexpr double clickBackingSec = 0.1;
  // Takes one press near t that no click has taken yet; each press backs one click only.
  bool takeLeftPressNear(double t, double window);
  // Every press near t, taken or not: X's presses of physical devices may not outnumber them.
  int leftPressesNear(double t, double window) const;
  // The presses near t that no click has taken.
  int untakenLeftPressesNear(double t, double window) const;
  // A finger is down that landed near t and may still lift as a tap: a click at its landing
  // (a touchscreen's) waits for the lift.
  bool tapPendingNear(double t, double window) const;
  // A physical device moved the pointer within window seconds of t.
  bool movedNear(double t, double window) const;

  // The screen's size in points, for absolute devices.
  void setScreenSize(double width, double height);
  // Pixels per point, for relative devices.
  void setPixelsPerPoint(double scale);

  // The open devices by name ("event3") and their class, for tests and diagnostics.
  std::map<std::string, KernelDeviceClass> openDevices() const;

 private:
  struct Device;
  void rescan();
  void readDevice(Device& device, std::vector<KernelEvent>& out, bool& gone);
  void watchFolder();
  void updateAuthority();

  std::filesystem::path root_;
  std::function<double()> now_;
  std::map<std::string, std::unique_ptr<Device>> devices_;
  bool authority_ = false;
  int watch_ = -1;       // inotify descriptor
  bool watching_ = false;  // the folder itself is watched (it may appear later)
  double nextRescanAt_ = 0;
  double screenWidth_ = 0;
  double screenHeight_ = 0;
  double pixelsPerPoint_ = 1;
  // Physical left presses, newest last: a button's press is one moment, a tap lasts from its
  // landing to its lift (a touchscreen clicks as it lands, a touchpad's tap as it lifts), and
  // either backs one click.
  struct Press {
    double from;
    double to;
    bool taken = false;
  };
  std::deque<Press> leftPresses_;
  // When physical devices moved the pointer, newest last.
  std::deque<double> moves_;
};

}  // namespace platform::linux_impl
