#pragma once
// A kernel input tree in a temporary folder, laid out as the kernel lays out its own: event
// devices under dev/input (FIFOs here, so a test writes the records a device would send) and
// their sysfs entries under sys/class/input, linked into sys/devices (a device on a USB port)
// or sys/devices/virtual (a software device, as uinput makes).
#include <linux/input.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

class InputTree {
 public:
  InputTree();
  ~InputTree();
  InputTree(const InputTree&) = delete;
  InputTree& operator=(const InputTree&) = delete;

  const std::string& root() const { return root_; }

  enum class Kind { Physical, Virtual };
  // What the device's keys say it is (sysfs capabilities/key): most tests want one device that
  // types and points, as a keyboard with a touchpad does.
  enum class Can { TypeAndPoint, Type, Point, Play };
  // eventN with its FIFO and sysfs entry; properties is the sysfs input properties word.
  void addDevice(int n, Kind kind, const std::string& properties = "0", Can can = Can::TypeAndPoint);
  // Only the sysfs entry, for a device X names but no node of this tree carries.
  void addSysfsOnly(int n, Kind kind, Can can = Can::TypeAndPoint);
  // The capabilities/key bitmap as sysfs writes it, for the given key and button codes.
  static std::string keyBitmap(const std::vector<unsigned>& codes);
  void removeDevice(int n);

  // Opens eventN for writing once a reader holds it open; false when none does in time.
  bool connect(int n, double timeoutSec = 5);
  // Closes the writer: the reader sees the pipe's end.
  void disconnect(int n);

  // Writes records to eventN as one write (connecting first when needed); false on failure.
  bool write(int n, const std::vector<input_event>& records);
  // One frame each, ended by SYN_REPORT.
  bool move(int n, int dx, int dy);
  bool key(int n, unsigned code, int value);  // value: 1 press, 2 repeat, 0 release

  static input_event record(unsigned type, unsigned code, int value);

 private:
  std::string root_;
  std::map<int, int> writers_;
};

}  // namespace testsupport
