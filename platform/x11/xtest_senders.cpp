#include "platform/x11/xtest_senders.h"

#include <X11/Xproto.h>
#include <X11/extensions/XI.h>
#include <X11/extensions/record.h>
#include <X11/extensions/xtestproto.h>

#ifdef WP_HAVE_XRES
#include <X11/extensions/XRes.h>
#endif

#include <chrono>
#include <poll.h>

#include "common/trace.h"

// The connection's client base, which only Xlib's own header gives; last, for its macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform::linux_impl {

namespace {

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<XTestSenders> XTestSenders::start(std::shared_ptr<XConnection> x) {
  Display* d = x->display();
  int opcode = 0;
  int event = 0;
  int error = 0;
  if (!XQueryExtension(d, "RECORD", &opcode, &event, &error)) return nullptr;
  int xtestOpcode = 0;
  if (!XQueryExtension(d, XTestExtensionName, &xtestOpcode, &event, &error)) return nullptr;
  // RECORD delivers on a connection of its own, which does nothing else.
  Display* data = XOpenDisplay(DisplayString(d));
  if (data == nullptr) return nullptr;
  int major = 0;
  int minor = 0;
  if (!XRecordQueryVersion(data, &major, &minor)) {
    XCloseDisplay(data);
    return nullptr;
  }
  XRecordRange* range = XRecordAllocRange();
  if (range == nullptr) {
    XCloseDisplay(data);
    return nullptr;
  }
  range->ext_requests.ext_major = {static_cast<unsigned char>(xtestOpcode), static_cast<unsigned char>(xtestOpcode)};
  range->ext_requests.ext_minor = {X_XTestFakeInput, X_XTestFakeInput};
  range->client_died = True;
  // NoOperation too: the fence the run loop's connection sends (other clients' are ignored).
  XRecordRange* marker = XRecordAllocRange();
  if (marker == nullptr) {
    XFree(range);
    XCloseDisplay(data);
    return nullptr;
  }
  marker->core_requests = {X_NoOperation, X_NoOperation};
  XRecordRange* ranges[] = {range, marker};
  XRecordClientSpec clients = XRecordAllClients;
  const XRecordContext context = XRecordCreateContext(data, 0, &clients, 1, ranges, 2);
  XFree(range);
  XFree(marker);
  XSync(data, False);
  if (context == 0) {
    XCloseDisplay(data);
    return nullptr;
  }
  std::shared_ptr<XTestSenders> senders(new XTestSenders(std::move(x), data, context));
  XTestSenders* self = senders.get();
  // The reader's connection is its own alone; it returns when the context is disabled.
  senders->reader_ = std::thread([self] {
    XRecordEnableContext(self->data_, self->context_, &XTestSenders::intercepted, reinterpret_cast<XPointer>(self));
  });
  return senders;
}

XTestSenders::XTestSenders(std::shared_ptr<XConnection> x, Display* data, unsigned long context)
    : x_(std::move(x)), data_(data), context_(context) {
  // The client base the server gave the connection at set-up, which records carry as id_base.
  ownBase_ = x_->display()->resource_base;
  int opcode = 0;
  int event = 0;
  int error = 0;
  // XInput 1's device events: the types a request aimed at a device carries.
  if (XQueryExtension(x_->display(), "XInputExtension", &opcode, &event, &error)) {
    deviceKeyPress_ = event + 1;     // DeviceKeyPress; DeviceKeyRelease follows
    deviceButtonPress_ = event + 3;  // DeviceButtonPress; DeviceButtonRelease follows
    deviceMotion_ = event + 5;       // DeviceMotionNotify
  }
}

XTestSenders::~XTestSenders() { stop(); }

void XTestSenders::stop() {
  if (stopped_) return;
  stopped_ = true;
  // The recording connection answers nothing while its context runs: the context is ended from
  // the other connection first, and its last records are read before the connection closes.
  XRecordDisableContext(x_->display(), context_);
  XSync(x_->display(), False);
  if (reader_.joinable()) reader_.join();
  XRecordFreeContext(x_->display(), context_);
  XSync(x_->display(), False);
  XCloseDisplay(data_);
}

void XTestSenders::settle() {
  // Caught up: nothing left to read on its connection, and no record came in a moment.
  const double until = monotonicSeconds() + settleSec;
  uint64_t before = records_.load();
  for (;;) {
    pollfd fd{ConnectionNumber(data_), POLLIN, 0};
    const bool readable = ::poll(&fd, 1, 0) > 0;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    const uint64_t after = records_.load();
    if ((!readable && after == before) || monotonicSeconds() >= until) return;
    before = after;
  }
}

bool XTestSenders::fence() {
  const uint64_t target = ++fencesSent_;
  XNoOp(x_->display());
  // A reply: the server hands what it recorded to the recording connection only when it has
  // output to send, and a NoOperation has none.
  XSync(x_->display(), False);
  std::unique_lock<std::mutex> lock(fenceMutex_);
  return fenceSeen_.wait_for(lock, std::chrono::duration<double>(fenceSec), [&] { return fencesRead_ >= target; });
}

void XTestSenders::expire(double now) {
  while (!pending_.empty() && now - pending_.front().at > keepSec) pending_.pop_front();
}

void XTestSenders::intercepted(XPointer self, XRecordInterceptData* data) {
  reinterpret_cast<XTestSenders*>(self)->record(data);
  XRecordFreeData(data);
}

void XTestSenders::record(XRecordInterceptData* data) {
  ++records_;
  if (data->category == XRecordClientDied) {
    std::lock_guard<std::mutex> lock(mutex_);
    pids_.erase(data->id_base);
    return;
  }
  if (data->category != XRecordFromClient || data->data == nullptr || data->data_len == 0) return;
  if (data->data[0] == X_NoOperation) {
    if (data->id_base == ownBase_) {
      std::lock_guard<std::mutex> lock(fenceMutex_);
      ++fencesRead_;
      fenceSeen_.notify_all();
    }
    return;
  }
  if (data->data_len * 4 < sz_xXTestFakeInputReq) return;
  const unsigned char* req = data->data;
  const int type = req[4];
  const int detail = req[5];
  const int deviceId = req[35] & 0x7f;
  Request r{FakeKind::Motion, detail, 0, data->id_base, monotonicSeconds()};
  switch (type) {
    case KeyPress: r.kind = FakeKind::KeyDown; break;
    case KeyRelease: r.kind = FakeKind::KeyUp; break;
    case ButtonPress: r.kind = FakeKind::ButtonDown; break;
    case ButtonRelease: r.kind = FakeKind::ButtonUp; break;
    case MotionNotify: r.kind = FakeKind::Motion; break;
    default:
      // Aimed at a device: XInput 1's device event types.
      if (deviceKeyPress_ < 0) return;
      if (type == deviceKeyPress_) {
        r.kind = FakeKind::KeyDown;
      } else if (type == deviceKeyPress_ + 1) {
        r.kind = FakeKind::KeyUp;
      } else if (type == deviceButtonPress_) {
        r.kind = FakeKind::ButtonDown;
      } else if (type == deviceButtonPress_ + 1) {
        r.kind = FakeKind::ButtonUp;
      } else if (type == deviceMotion_) {
        r.kind = FakeKind::Motion;
      } else {
        return;
      }
      r.deviceId = deviceId;
  }
  ++seen_;
  if (r.at - windowStart_ > 0.5) {
    windowStart_ = r.at;
    windowCount_ = 0;
  }
  if (++windowCount_ > floodPerSec / 2) flooded_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(r);
  // A flood must not grow the queue beyond what a second of matching needs.
  if (pending_.size() > 4096) pending_.pop_front();
}

std::optional<int64_t> XTestSenders::pidOf(unsigned long clientBase) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto known = pids_.find(clientBase); known != pids_.end()) return known->second;
  }
  std::optional<int64_t> pid;
#ifdef WP_HAVE_XRES
  XResClientIdSpec query{clientBase, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  if (XResQueryClientIds(x_->display(), 1, &query, &count, &values) == XSuccess) {
    for (long i = 0; i < count && !pid; ++i) {
      const pid_t p = XResGetClientPid(&values[i]);
      if (p > 0) pid = p;
    }
    XResClientIdsDestroy(count, values);
  }
#endif
  std::lock_guard<std::mutex> lock(mutex_);
  pids_.emplace(clientBase, pid);
  return pid;
}

std::optional<std::optional<int64_t>> XTestSenders::takeSender(FakeKind kind, int detail, int sourceId, bool xtestDevice) {
  if (stopped_) return std::nullopt;
  if (flooded_) {
    common::trace("input", "a flood of XTEST requests: RECORD stops, the devices' rules decide from now on");
    stop();
    return std::nullopt;
  }
  auto take = [&]() -> std::optional<unsigned long> {
    std::lock_guard<std::mutex> lock(mutex_);
    expire(monotonicSeconds());
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->kind != kind) continue;
      if (kind != FakeKind::Motion && it->detail != detail) continue;
      // A core request comes out of an XTEST device; one aimed at a device, out of that device.
      if (it->deviceId == 0 ? !xtestDevice : it->deviceId != sourceId) continue;
      const unsigned long client = it->clientBase;
      pending_.erase(it);
      return client;
    }
    return std::nullopt;
  };
  std::optional<unsigned long> client = take();
  // Taken for a device's own input only once the reader has caught up: the request behind it
  // may still be on its way. An XTEST device's input is software either way.
  if (!client && !xtestDevice) {
    if (kind == FakeKind::ButtonDown) {
      if (!fence()) {
        common::trace("input", "the records behind a button press did not come in time: taken for software");
        return std::optional<int64_t>{};
      }
    } else {
      settle();
    }
    client = take();
  }
  if (!client) return std::nullopt;
  return pidOf(*client);
}

void XTestSenders::rememberPress(int sourceId, unsigned long time, std::optional<int64_t> sender, bool requested) {
  presses_.push_back(Press{sourceId, time, requested, sender});
  if (presses_.size() > 64) presses_.pop_front();
}

std::optional<std::pair<bool, std::optional<int64_t>>> XTestSenders::pressSender(int sourceId, unsigned long time) const {
  if (stopped_) return std::nullopt;
  for (auto it = presses_.rbegin(); it != presses_.rend(); ++it) {
    if (it->sourceId == sourceId && it->time == time) return std::make_pair(it->requested, it->sender);
  }
  return std::nullopt;
}

}  // namespace platform::linux_impl
