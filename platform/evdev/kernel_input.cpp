#include "platform/evdev/kernel_input.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::linux_impl {

namespace fs = std::filesystem;

namespace {

// The folder is looked at again this often in any case: it may appear after start, and a
// device may become readable without an event on the folder.
constexpr double kRescanSec = 1.0;
// Presses and moves older than this can back no click.
constexpr double kPressMemorySec = 1.0;

}  // namespace

struct KernelInputDevices::Device {
  Device(int descriptor, KernelDeviceClass cls, KernelDeviceRoles r, bool fifo)
      : fd(descriptor), kind(cls), roles(r), isFifo(fifo), decoder(cls != KernelDeviceClass::Physical) {}
  ~Device() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
  KernelDeviceClass kind;
  KernelDeviceRoles roles;
  bool isFifo;
  KernelInputDecoder decoder;
  // A record split across reads (a pipe may deliver part of one).
  unsigned char partial[sizeof(input_event)] = {};
  size_t partialSize = 0;
};

KernelInputDevices::KernelInputDevices(fs::path root, std::function<double()> now)
    : root_(std::move(root)), now_(std::move(now)) {
  watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  rescan();
}

KernelInputDevices::~KernelInputDevices() {
  devices_.clear();
  if (watch_ >= 0) ::close(watch_);
}

void KernelInputDevices::watchFolder() {
  if (watch_ < 0 || watching_) return;
  const fs::path folder = root_ / "dev/input";
  const uint32_t mask = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
  watching_ = ::inotify_add_watch(watch_, folder.c_str(), mask) >= 0;
}

void KernelInputDevices::setScreenSize(double width, double height) {
  screenWidth_ = width;
  screenHeight_ = height;
  for (auto& [name, device] : devices_) device->decoder.setScreenSize(width, height);
}

void KernelInputDevices::setPixelsPerPoint(double scale) {
  pixelsPerPoint_ = scale;
  for (auto& [name, device] : devices_) device->decoder.setPixelsPerPoint(scale);
}

void KernelInputDevices::descriptors(std::vector<int>& out) const {
  if (watch_ >= 0) out.push_back(watch_);
  for (const auto& [name, device] : devices_) out.push_back(device->fd);
}

double KernelInputDevices::secondsUntilDue() const {
  // While the folder is watched it reports every device that comes, goes or changes its
  // permissions; only without the watch is the folder looked at again and again.
  if (watching_) return 1.0e9;
  return std::max(0.0, nextRescanAt_ - now_());
}

std::map<std::string, KernelDeviceClass> KernelInputDevices::openDevices() const {
  std::map<std::string, KernelDeviceClass> open;
  for (const auto& [name, device] : devices_) open[name] = device->kind;
  return open;
}

void KernelInputDevices::rescan() {
  nextRescanAt_ = now_() + kRescanSec;
  watchFolder();
  const fs::path folder = root_ / "dev/input";
  std::vector<std::string> present;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (isEventDeviceName(name)) present.push_back(name);
  }
  // Gone from the folder: closed (a device that went also fails its reads, which closes it).
  for (auto it = devices_.begin(); it != devices_.end();) {
    if (std::find(present.begin(), present.end(), it->first) == present.end()) {
      it = devices_.erase(it);
    } else {
      ++it;
    }
  }
  for (const std::string& name : present) {
    if (devices_.count(name) != 0) continue;
    // Read only: never EVIOCGRAB, so every other reader (the X server) gets each record too.
    const int fd = ::open((folder / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // not readable by this user: tried again on the next look
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    const bool fifo = known && S_ISFIFO(st.st_mode);
    // An event device, or a pipe a test tree feeds; a plain file would replay its records on
    // every look.
    if (!known || (!S_ISCHR(st.st_mode) && !fifo)) {
      ::close(fd);
      continue;
    }
    auto device = std::make_unique<Device>(fd, classifyEventDevice(root_, name), deviceRoles(root_, name), fifo);
    device->decoder.setScreenSize(screenWidth_, screenHeight_);
    device->decoder.setPixelsPerPoint(pixelsPerPoint_);
    if (isAccelerometer(root_, name)) device->decoder.ignoreAbsoluteMotion();
    for (int axis : {ABS_X, ABS_Y}) {
      input_absinfo info{};
      if (!fifo && ::ioctl(fd, EVIOCGABS(axis), &info) == 0) device->decoder.setAbsoluteRange(axis, info.minimum, info.maximum);
    }
    devices_[name] = std::move(device);
  }
  updateAuthority();
}

void KernelInputDevices::updateAuthority() {
  bool keyboard = false;
  bool pointer = false;
  for (const auto& [name, device] : devices_) {
    if (device->kind != KernelDeviceClass::Physical) continue;
    keyboard = keyboard || device->roles.keyboard;
    pointer = pointer || device->roles.pointer;
  }
  authority_ = keyboard && pointer;
}

void KernelInputDevices::readDevice(Device& device, std::vector<KernelEvent>& out, bool& gone) {
  // Read in bounded chunks: a device that never stops (or a writer flooding a test pipe) cannot
  // keep the caller here; what is left is read on the next pass.
  constexpr int kChunks = 16;
  input_event records[64];
  for (int chunk = 0; chunk < kChunks; ++chunk) {
    unsigned char* buffer = reinterpret_cast<unsigned char*>(records);
    std::memcpy(buffer, device.partial, device.partialSize);
    const size_t requested = sizeof records - device.partialSize;
    const ssize_t n = ::read(device.fd, buffer + device.partialSize, requested);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return;
      gone = true;  // ENODEV: unplugged
      return;
    }
    if (n == 0) {
      // A pipe whose writer went: opened anew so it waits for the next writer instead of
      // signalling its end for ever. A device node never reads 0.
      gone = true;
      return;
    }
    const size_t total = device.partialSize + static_cast<size_t>(n);
    const size_t whole = total / sizeof(input_event);
    const double readAt = now_();
    for (size_t i = 0; i < whole; ++i) {
      device.decoder.feed(records[i], readAt, out);
      if (device.decoder.needsResync()) {
        std::bitset<KEY_CNT> keys;
        unsigned char bits[KEY_CNT / 8 + 1] = {};
        std::optional<std::bitset<KEY_CNT>> state;
        if (!device.isFifo && ::ioctl(device.fd, EVIOCGKEY(sizeof bits), bits) >= 0) {
          for (unsigned c = 0; c < KEY_CNT; ++c) keys.set(c, (bits[c / 8] >> (c % 8)) & 1u);
          state = keys;
        }
        device.decoder.resync(state);
      }
    }
    device.partialSize = total - whole * sizeof(input_event);
    std::memmove(device.partial, buffer + whole * sizeof(input_event), device.partialSize);
    if (static_cast<size_t>(n) < requested) return;  // drained
  }
}

void KernelInputDevices::serve(std::vector<KernelEvent>& out) {
  bool folderChanged = false;
  if (watch_ >= 0) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(watch_, buffer, sizeof buffer);
      if (n <= 0) break;
      folderChanged = true;
      // The watch ends when the folder goes; it is set again when the folder comes back.
      for (ssize_t off = 0; off < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
        if ((e->mask & IN_IGNORED) != 0) watching_ = false;
        off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
  const size_t first = out.size();
  std::vector<std::string> reopen;
  for (auto it = devices_.begin(); it != devices_.end();) {
    bool gone = false;
    readDevice(*it->second, out, gone);
    if (gone) {
      if (it->second->isFifo) reopen.push_back(it->first);
      it = devices_.erase(it);
    } else {
      ++it;
    }
  }
  if (folderChanged || !reopen.empty() || (!watching_ && now_() >= nextRescanAt_)) {
    rescan();
  } else {
    updateAuthority();
  }

  const double now = now_();
  std::erase_if(leftPresses_, [now](const Press& p) { return now - p.to > kPressMemorySec; });
  while (!moves_.empty() && now - moves_.front() > kPressMemorySec) moves_.pop_front();
  for (size_t i = first; i < out.size(); ++i) {
    const KernelEvent& e = out[i];
    if (e.software) continue;
    if (e.leftPress) leftPresses_.push_back(Press{e.tapLandedAt > 0 ? e.tapLandedAt : e.readAt, e.readAt});
    if (e.deltaX != 0 || e.deltaY != 0) moves_.push_back(e.readAt);
  }
}

bool KernelInputDevices::holding() const {
  for (const auto& [name, device] : devices_) {
    if (device->kind == KernelDeviceClass::Physical && device->decoder.holding()) return true;
  }
  return false;
}

namespace {

template <typename P>
bool near(const P& press, double t, double window) {
  return std::fabs(press.from - t) <= window || std::fabs(press.to - t) <= window;
}

}  // namespace

bool KernelInputDevices::takeLeftPressNear(double t, double window) {
  for (Press& p : leftPresses_) {
    if (!p.taken && near(p, t, window)) {
      p.taken = true;
      return true;
    }
  }
  return false;
}

int KernelInputDevices::leftPressesNear(double t, double window) const {
  return static_cast<int>(std::count_if(leftPresses_.begin(), leftPresses_.end(),
                                        [&](const Press& p) { return near(p, t, window); }));
}

int KernelInputDevices::untakenLeftPressesNear(double t, double window) const {
  return static_cast<int>(std::count_if(leftPresses_.begin(), leftPresses_.end(),
                                        [&](const Press& p) { return !p.taken && near(p, t, window); }));
}

bool KernelInputDevices::tapPendingNear(double t, double window) const {
  const double now = now_();
  for (const auto& [name, device] : devices_) {
    if (device->kind != KernelDeviceClass::Physical) continue;
    const std::optional<double> landed = device->decoder.tapLandedAt();
    if (landed && std::fabs(*landed - t) <= window && now - *landed <= KernelInputDecoder::tapSec) return true;
  }
  return false;
}

bool KernelInputDevices::movedNear(double t, double window) const {
  // Newest last: the first move not before t - window decides.
  const auto it = std::lower_bound(moves_.begin(), moves_.end(), t - window);
  return it != moves_.end() && *it <= t + window;
}

}  // namespace platform::linux_impl
