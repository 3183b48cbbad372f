#include "tests/support/input_tree.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/wait.h"

namespace testsupport {

namespace fs = std::filesystem;

InputTree::InputTree() {
  // A reader that closes its end must fail the write, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/wp-input-tree-XXXXXX";
  root_ = ::mkdtemp(pattern);
  fs::create_directories(root_ + "/dev/input");
  fs::create_directories(root_ + "/sys/class/input");
}

InputTree::~InputTree() {
  for (auto& [n, fd] : writers_) ::close(fd);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string InputTree::keyBitmap(const std::vector<unsigned>& codes) {
  // Words of 64 bits, most significant first, leading zero words left out, as the kernel prints.
  std::vector<unsigned long> words(KEY_CNT / 64 + 1, 0);
  for (unsigned c : codes) words[c / 64] |= 1ul << (c % 64);
  while (words.size() > 1 && words.back() == 0) words.pop_back();
  std::string out;
  char buf[32];
  for (size_t i = words.size(); i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%lx", words[i]);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

void InputTree::addSysfsOnly(int n, Kind kind, Can can) {
  const std::string event = "event" + std::to_string(n);
  const std::string input = "input" + std::to_string(n + 100);
  // The parent chain of a USB mouse or keyboard, or the folder uinput's devices live in.
  const std::string parent = kind == Kind::Physical
                                 ? "devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(n) + "/1-" +
                                       std::to_string(n) + ":1.0/input"
                                 : "devices/virtual/input";
  const fs::path inputDir = fs::path(root_) / "sys" / parent / input;
  fs::create_directories(inputDir / event);
  std::ofstream(inputDir / "properties") << "0\n";
  std::vector<unsigned> keys;
  if (can == Can::TypeAndPoint || can == Can::Type) keys.insert(keys.end(), {KEY_ESC, KEY_ENTER, KEY_A, KEY_Z, KEY_LEFTCTRL});
  if (can == Can::TypeAndPoint || can == Can::Point) keys.insert(keys.end(), {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE});
  if (can == Can::Play) keys.insert(keys.end(), {BTN_SOUTH, BTN_EAST, BTN_START});
  fs::create_directories(inputDir / "capabilities");
  std::ofstream(inputDir / "capabilities/key") << keyBitmap(keys) << "\n";
  fs::create_directory_symlink("../../input" + std::to_string(n + 100), inputDir / event / "device");
  // sys/class/input/eventN -> ../../devices/.../inputM/eventN, relative as the kernel makes it.
  fs::create_directory_symlink("../../" + parent + "/" + input + "/" + event,
                               fs::path(root_) / "sys/class/input" / event);
}

void InputTree::addDevice(int n, Kind kind, const std::string& properties, Can can) {
  addSysfsOnly(n, kind, can);
  const std::string event = "event" + std::to_string(n);
  std::ofstream(fs::path(root_) / "sys/class/input" / event / "device/properties") << properties << "\n";
  ::mkfifo((root_ + "/dev/input/" + event).c_str(), 0600);
}

void InputTree::removeDevice(int n) {
  disconnect(n);
  const std::string event = "event" + std::to_string(n);
  std::error_code ec;
  fs::remove(root_ + "/dev/input/" + event, ec);
  fs::remove(fs::path(root_) / "sys/class/input" / event, ec);
}

bool InputTree::connect(int n, double timeoutSec) {
  if (writers_.count(n) != 0) return true;
  const std::string path = root_ + "/dev/input/event" + std::to_string(n);
  int fd = -1;
  // A FIFO opened for writing without blocking fails until a reader holds it.
  waitFor(
      [&] {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0;
      },
      timeoutSec);
  if (fd < 0) return false;
  // Writes block from here on, as a device's records are never dropped by the test itself.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  writers_[n] = fd;
  return true;
}

void InputTree::disconnect(int n) {
  auto it = writers_.find(n);
  if (it == writers_.end()) return;
  ::close(it->second);
  writers_.erase(it);
}

input_event InputTree::record(unsigned type, unsigned code, int value) {
  input_event e{};
  e.type = static_cast<__u16>(type);
  e.code = static_cast<__u16>(code);
  e.value = value;
  return e;
}

bool InputTree::write(int n, const std::vector<input_event>& records) {
  if (!connect(n)) return false;
  const auto* data = reinterpret_cast<const char*>(records.data());
  size_t left = records.size() * sizeof(input_event);
  while (left > 0) {
    const ssize_t w = ::write(writers_[n], data, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    left -= static_cast<size_t>(w);
  }
  return true;
}

bool InputTree::move(int n, int dx, int dy) {
  return write(n, {record(EV_REL, REL_X, dx), record(EV_REL, REL_Y, dy), record(EV_SYN, SYN_REPORT, 0)});
}

bool InputTree::key(int n, unsigned code, int value) {
  return write(n, {record(EV_KEY, code, value), record(EV_SYN, SYN_REPORT, 0)});
}

}  // namespace testsupport
