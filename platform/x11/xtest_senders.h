#pragma once
// Who sent each XTEST input on X. The RECORD extension shows every client's XTEST FakeInput
// request (core, and aimed at a device) with the client that sent it; X-Resource maps a client
// to its process id. An input event with such a request behind it is that process's, whatever
// device, property or button map it went through; an event with none comes from a device of
// the server itself (hardware, or a remote desktop's own devices on Xvnc and xrdp).
//
// Requests are matched to the raw events they make in order, by kind, detail and device: the
// server records a request before it makes the event. The records are read by a thread of
// their own on a connection of their own, so a flood of requests never holds up the run loop;
// before an event is taken for a device's own, the reader is let catch up (at most settleSec).
// A button press decides clicks: before it is taken for a device's own, a NoOperation of the
// run loop's connection is recorded behind it and awaited (at most fenceSec), since the server
// records in the order it runs requests, every request that made the press is read by then,
// however late the server or the reader was scheduled.
// A request is forgotten after keepSec.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <map>
#include <memory>
#include <optional>

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include "platform/x11/x_connection.h"

namespace platform::linux_impl {

// What a FakeInput request asks for, in the raw events' terms.
enum class FakeKind : uint8_t { KeyDown, KeyUp, ButtonDown, ButtonUp, Motion };

class XTestSenders {
 public:
  // Nothing when the server lacks RECORD or XTEST, or refuses a context.
  static std::shared_ptr<XTestSenders> start(std::shared_ptr<XConnection> x);
  ~XTestSenders();
  XTestSenders(const XTestSenders&) = delete;
  XTestSenders& operator=(const XTestSenders&) = delete;

  // Lets the reader catch up with what the server recorded so far, for at most settleSec.
  void settle();
  static constexpr double settleSec = 0.02;
  // Records a marker behind everything the server ran so far and waits until the reader has
  // read it; false when it did not come within fenceSec (a stalled server or reader).
  bool fence();
  static constexpr double fenceSec = 0.25;

  // A flood of requests (more than floodPerSec for half a second) costs the server more than
  // the run loop can wait for: recording stops for good, and the devices' rules decide again.
  static constexpr uint64_t floodPerSec = 20000;
  bool flooded() const { return flooded_.load(); }
  // Ends the recording; nothing is matched afterwards.
  void stop();

  // The process that sent the request behind a raw event of this kind and detail (a motion's
  // detail is ignored) from the slave device `sourceId`, when one is waiting: it is taken.
  // `xtestDevice`: the event came through an XTEST device, where core requests land.
  // Outer nothing: no request behind it; inner nothing: a request whose sender has no local
  // process (a TCP client) or is gone, or a button press whose records could not be awaited.
  std::optional<std::optional<int64_t>> takeSender(FakeKind kind, int detail, int sourceId, bool xtestDevice);

  static constexpr double keepSec = 1.0;

  // A raw button press and who sent it, kept a moment: the press on a panel that the same
  // input makes (delivered after its raw event, with the same time) is judged alike.
  void rememberPress(int sourceId, unsigned long time, std::optional<int64_t> sender, bool requested);
  // Whether a request was behind the raw press of that device at that time, and its sender;
  // nothing when no such raw press was seen.
  std::optional<std::pair<bool, std::optional<int64_t>>> pressSender(int sourceId, unsigned long time) const;

  // Test and diagnostics side: requests seen since start.
  uint64_t requestsSeen() const { return seen_.load(); }

 private:
  XTestSenders(std::shared_ptr<XConnection> x, Display* data, unsigned long context);
  void expire(double now);
  static void intercepted(XPointer self, XRecordInterceptData* data);
  void record(XRecordInterceptData* data);
  std::optional<int64_t> pidOf(unsigned long clientBase);

  struct Request {
    FakeKind kind;
    int detail;
    int deviceId;  // 0: a core request
    unsigned long clientBase;
    double at;
  };
  std::shared_ptr<XConnection> x_;
  Display* data_;
  unsigned long context_;
  std::thread reader_;
  std::mutex mutex_;  // guards pending_ against the reader
  std::deque<Request> pending_;
  struct Press {
    int sourceId;
    unsigned long time;
    bool requested;
    std::optional<int64_t> sender;
  };
  std::deque<Press> presses_;
  std::map<unsigned long, std::optional<int64_t>> pids_;
  std::atomic<uint64_t> seen_{0};
  std::atomic<uint64_t> records_{0};
  std::atomic<bool> flooded_{false};
  unsigned long ownBase_ = 0;  // the run loop's connection, as records name its client
  uint64_t fencesSent_ = 0;
  std::mutex fenceMutex_;
  std::condition_variable fenceSeen_;
  uint64_t fencesRead_ = 0;  // guarded by fenceMutex_
  bool stopped_ = false;
  double windowStart_ = 0;   // the reader's: the flood count's half second
  uint64_t windowCount_ = 0;
  int deviceKeyPress_ = -1;  // XInput 1 event types of the device-aimed requests
  int deviceButtonPress_ = -1;
  int deviceMotion_ = -1;
};

}  // namespace platform::linux_impl
