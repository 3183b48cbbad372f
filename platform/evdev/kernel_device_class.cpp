#include "platform/evdev/kernel_device_class.h"

#include <algorithm>
#include <cstdlib>
#include <linux/input.h>

#include <sstream>
#include <system_error>
#include <vector>

#include "platform/linux/linux_system.h"

namespace platform::linux_impl {

namespace fs = std::filesystem;

fs::path inputRoot() {
  const char* root = std::getenv("WATCHPANE_INPUT_ROOT");
  if (root == nullptr || *root == '\0') return "/";
  return root;
}

bool isEventDeviceName(const std::string& name) {
  if (name.size() <= 5 || name.compare(0, 5, "event") != 0 || name.size() > 15) return false;
  for (size_t i = 5; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

std::optional<fs::path> resolveInside(const fs::path& root, const fs::path& inside) {
  // Parts still to walk, in order; resolved holds the components walked so far (below root).
  std::vector<fs::path> pending;
  for (const auto& part : inside.relative_path()) pending.push_back(part);
  std::reverse(pending.begin(), pending.end());
  std::vector<fs::path> resolved;
  int links = 0;
  std::error_code ec;
  while (!pending.empty()) {
    fs::path part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!resolved.empty()) resolved.pop_back();
      continue;
    }
    fs::path here = root;
    for (const auto& r : resolved) here /= r;
    here /= part;
    const fs::file_status status = fs::symlink_status(here, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    if (!fs::is_symlink(status)) {
      resolved.push_back(std::move(part));
      continue;
    }
    if (++links > 40) return std::nullopt;  // a loop, as the kernel counts
    const fs::path target = fs::read_symlink(here, ec);
    if (ec) return std::nullopt;
    if (target.is_absolute()) resolved.clear();
    std::vector<fs::path> parts;
    for (const auto& t : target.relative_path()) parts.push_back(t);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back(*it);
  }
  fs::path out = root;
  for (const auto& r : resolved) out /= r;
  return out;
}

namespace {

// Whether path lies under root/prefix (both already resolved inside root).
bool under(const fs::path& path, const fs::path& root, const fs::path& prefix) {
  const fs::path base = (root / prefix).lexically_normal();
  const fs::path rel = path.lexically_normal().lexically_relative(base);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

KernelDeviceClass classifyEventDevice(const fs::path& root, const std::string& eventName) {
  if (!isEventDeviceName(eventName)) return KernelDeviceClass::Unknown;
  const std::optional<fs::path> device = resolveInside(root, fs::path("sys/class/input") / eventName);
  if (!device) return KernelDeviceClass::Unknown;
  if (under(*device, root, "sys/devices/virtual")) return KernelDeviceClass::Virtual;
  if (under(*device, root, "sys/devices")) return KernelDeviceClass::Physical;
  return KernelDeviceClass::Unknown;
}

KernelDeviceClass classifyDeviceNode(const fs::path& root, const std::string& devicePath) {
  const fs::path node(devicePath);
  if (node.parent_path() != "/dev/input") return KernelDeviceClass::Unknown;
  return classifyEventDevice(root, node.filename().string());
}

namespace {

// A sysfs bitmap of the device ("device/properties", "device/capabilities/key"): hexadecimal
// words of the kernel's long, most significant first. Read without ever blocking, so a FIFO
// planted there reads as nothing.
std::vector<unsigned long> sysfsBitmap(const fs::path& root, const std::string& eventName, const char* leaf) {
  std::vector<unsigned long> words;
  if (!isEventDeviceName(eventName)) return words;
  const std::optional<fs::path> file = resolveInside(root, fs::path("sys/class/input") / eventName / "device" / leaf);
  if (!file) return words;
  const std::optional<std::string> text = readRegularFile(file->string(), 4096);
  if (!text) return words;
  std::istringstream in(*text);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str(), &end, 16);
    if (end == word.c_str() || *end != '\0') return {};
    words.push_back(value);
  }
  std::reverse(words.begin(), words.end());  // least significant first
  return words;
}

bool bitSet(const std::vector<unsigned long>& words, unsigned bit) {
  constexpr unsigned kBits = sizeof(unsigned long) * 8;
  return bit / kBits < words.size() && ((words[bit / kBits] >> (bit % kBits)) & 1ul) != 0;
}

}  // namespace

KernelDeviceRoles deviceRoles(const fs::path& root, const std::string& eventName) {
  const std::vector<unsigned long> keys = sysfsBitmap(root, eventName, "capabilities/key");
  KernelDeviceRoles roles;
  roles.keyboard = bitSet(keys, KEY_A) && bitSet(keys, KEY_Z) && bitSet(keys, KEY_ENTER);
  roles.pointer = bitSet(keys, BTN_LEFT) || bitSet(keys, BTN_TOUCH);
  return roles;
}

bool isAccelerometer(const fs::path& root, const std::string& eventName) {
  return bitSet(sysfsBitmap(root, eventName, "properties"), INPUT_PROP_ACCELEROMETER);
}

}  // namespace platform::linux_impl
