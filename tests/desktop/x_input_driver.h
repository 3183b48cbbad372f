#pragma once
// Input a test makes with Xlib directly where xdotool cannot: a click through a named input
// device (XTEST aimed at a physical device, as any client may post it), a click on the outer
// display at a moment the test chooses, an input device's "Device Node" property, a flood of
// synthetic motion, and agents that borrow the person's clicks or pin the pointer.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <thread>

namespace xdriver {

class Connection {
 public:
  explicit Connection(const std::string& display) : d(XOpenDisplay(display.c_str())) {}
  ~Connection() {
    if (d != nullptr) XCloseDisplay(d);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* d;
};

// The XInput 2 id of the device of that name; -1 when there is none.
inline int deviceId(Display* d, const std::string& name) {
  int count = 0;
  XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &count);
  int id = -1;
  for (int i = 0; i < count; ++i) {
    if (name == info[i].name) id = info[i].deviceid;
  }
  XIFreeDeviceInfo(info);
  return id;
}

// A left click posted with XTEST through the named device: X names that device as its source.
inline bool clickThroughDevice(const std::string& display, const std::string& deviceName) {
  Connection c(display);
  if (c.d == nullptr) return false;
  const int id = deviceId(c.d, deviceName);
  if (id < 0) return false;
  XDevice* device = XOpenDevice(c.d, static_cast<XID>(id));
  if (device == nullptr) return false;
  XTestFakeDeviceButtonEvent(c.d, device, 1, True, nullptr, 0, CurrentTime);
  XTestFakeDeviceButtonEvent(c.d, device, 1, False, nullptr, 0, CurrentTime);
  XSync(c.d, False);
  XCloseDevice(c.d, device);
  return true;
}

// Press and release of the left button on the display as soon as the call is made.
inline bool click(const std::string& display) {
  Connection c(display);
  if (c.d == nullptr) return false;
  XTestFakeButtonEvent(c.d, 1, True, CurrentTime);
  XTestFakeButtonEvent(c.d, 1, False, CurrentTime);
  XSync(c.d, False);
  return true;
}

// Sets the device's "Device Node" (as an input driver does), or deletes it for an empty node.
inline bool setDeviceNode(const std::string& display, const std::string& deviceName, const std::string& node) {
  Connection c(display);
  if (c.d == nullptr) return false;
  const int id = deviceId(c.d, deviceName);
  if (id < 0) return false;
  const Atom property = XInternAtom(c.d, "Device Node", False);
  if (node.empty()) {
    XIDeleteProperty(c.d, id, property);
  } else {
    XIChangeProperty(c.d, id, property, XA_STRING, 8, PropModeReplace,
                     reinterpret_cast<unsigned char*>(const_cast<char*>(node.c_str())), static_cast<int>(node.size()));
  }
  XSync(c.d, False);
  return true;
}

// Synthetic relative motion at a steady rate on its own thread until stopped.
class MotionFlood {
 public:
  MotionFlood(const std::string& display, int eventsPerSecond)
      : thread_([this, display, eventsPerSecond] { run(display, eventsPerSecond); }) {}
  ~MotionFlood() {
    stop_ = true;
    thread_.join();
  }
  long sent() const { return sent_; }

 private:
  void run(const std::string& display, int rate) {
    Connection c(display);
    if (c.d == nullptr) return;
    const auto start = std::chrono::steady_clock::now();
    int sign = 1;
    while (!stop_) {
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const long due = static_cast<long>(elapsed * rate);
      for (; sent_ < due; ++sent_) {
        XTestFakeRelativeMotionEvent(c.d, sign * 3, 0, CurrentTime);
        sign = -sign;
      }
      XFlush(c.d);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XSync(c.d, False);
  }
  std::atomic<bool> stop_{false};
  std::atomic<long> sent_{0};
  std::thread thread_;
};

// Another client of the display acting on its own thread until it is destroyed: step runs
// every everySec, and onRawPress (when given) at every raw left press, as X delivers them to
// any client that asks.
class Agent {
 public:
  struct Hands {
    Display* d;
    XDevice* device;  // the named device, for XTEST aimed at it
    // The pointer straight there: a warp, with no motion of any device behind it.
    void warp(int x, int y) const { XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y); }
    void deviceClick() const {
      XTestFakeDeviceButtonEvent(d, device, 1, True, nullptr, 0, CurrentTime);
      XTestFakeDeviceButtonEvent(d, device, 1, False, nullptr, 0, CurrentTime);
    }
    std::pair<int, int> pointer() const {
      Window root = 0, child = 0;
      int x = 0, y = 0, wx = 0, wy = 0;
      unsigned mask = 0;
      XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
      return {x, y};
    }
  };
  // onRawPress gets the source device of the press, and the id of the named device.
  Agent(const std::string& display, const std::string& deviceName, double everySec, std::function<void(const Hands&)> step,
        std::function<void(const Hands&, int sourceId, int deviceId)> onRawPress = nullptr)
      : thread_([=, this] { run(display, deviceName, everySec, step, onRawPress); }) {}
  ~Agent() {
    stop_ = true;
    thread_.join();
  }
  bool ready() const { return ready_; }

 private:
  void run(const std::string& display, const std::string& deviceName, double everySec,
           const std::function<void(const Hands&)>& step,
           const std::function<void(const Hands&, int, int)>& onRawPress) {
    Connection c(display);
    if (c.d == nullptr) return;
    int opcode = 0, event = 0, error = 0;
    XQueryExtension(c.d, "XInputExtension", &opcode, &event, &error);
    const int id = deviceId(c.d, deviceName);
    XDevice* device = id < 0 ? nullptr : XOpenDevice(c.d, static_cast<XID>(id));
    if (device == nullptr) return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    if (onRawPress) XISelectEvents(c.d, DefaultRootWindow(c.d), &mask, 1);
    XSync(c.d, False);
    ready_ = true;
    const Hands hands{c.d, device};
    auto next = std::chrono::steady_clock::now();
    while (!stop_) {
      while (XPending(c.d) > 0) {
        XEvent e;
        XNextEvent(c.d, &e);
        if (e.type != GenericEvent || e.xcookie.extension != opcode || !XGetEventData(c.d, &e.xcookie)) continue;
        const auto* raw = static_cast<const XIRawEvent*>(e.xcookie.data);
        if (e.xcookie.evtype == XI_RawButtonPress && raw->detail == 1) onRawPress(hands, raw->sourceid, id);
        XFreeEventData(c.d, &e.xcookie);
      }
      if (step && std::chrono::steady_clock::now() >= next) {
        step(hands);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(everySec));
      }
      XFlush(c.d);
      pollfd fd{ConnectionNumber(c.d), POLLIN, 0};
      ::poll(&fd, 1, 1);
    }
    XCloseDevice(c.d, device);
    XSync(c.d, False);
  }
  std::atomic<bool> stop_{false};
  std::atomic<bool> ready_{false};
  std::thread thread_;
};

}  // namespace xdriver
