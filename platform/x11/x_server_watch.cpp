#include "platform/x11/x_server_watch.h"

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <xcb/xcb.h>

#include "common/trace.h"

namespace platform::linux_impl {

using Clock = std::chrono::steady_clock;

struct XServerWatch::Shared {
  std::string displayName;
  // The watch's own duplicate of the process's connection: shutting it down shuts the connection
  // down, and its number stays the connection's until the watch closes it, however the process
  // closes its own.
  int descriptor = -1;
  std::chrono::milliseconds deadline;
  std::chrono::milliseconds interval;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopped = false;
  // When the question now waiting for its answer was asked (the connection's set-up counts).
  std::optional<Clock::time_point> askedAt;
  // The server's process, when the connection is a local socket: 0 when unknown.
  pid_t serverPid = 0;
};

namespace {

using Shared = XServerWatch::Shared;

void asked(Shared& s, std::optional<Clock::time_point> at) {
  {
    std::lock_guard lock(s.mutex);
    s.askedAt = at;
  }
  s.changed.notify_all();
}

// Asks the questions, each waited for without end: the other thread keeps the time.
void askQuestions(const std::shared_ptr<Shared>& s) {
  asked(*s, Clock::now());
  xcb_connection_t* c = xcb_connect(s->displayName.c_str(), nullptr);
  if (xcb_connection_has_error(c) != 0) {
    // Refused, or gone already: the process's own connection learns that for itself.
    asked(*s, std::nullopt);
    xcb_disconnect(c);
    return;
  }
  asked(*s, std::nullopt);
  for (;;) {
    {
      std::unique_lock lock(s->mutex);
      if (s->changed.wait_for(lock, s->interval, [&] { return s->stopped; })) break;
      s->askedAt = Clock::now();
    }
    s->changed.notify_all();
    // The question XSync asks: answered by any server that serves requests at all.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(reply);
    if (xcb_connection_has_error(c) != 0) break;  // the server is gone, not silent
    asked(*s, std::nullopt);
  }
  asked(*s, std::nullopt);
  xcb_disconnect(c);
}

// The CPU time a process has spent (user and system, in clock ticks); nothing when it is gone.
std::optional<unsigned long long> cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t end = text.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // state is field 3; utime and stime are fields 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (n == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return utime + stime;
}

// Keeps the time of the question waiting; past the deadline the server counts as lost, unless it
// is a local server still working (a tenth of the time on the CPU since the question): a flood of
// requests from another client may keep a busy server from answering for longer, and that
// server is not lost.
void keepTime(const std::shared_ptr<Shared>& s) {
  std::unique_lock lock(s->mutex);
  std::optional<Clock::time_point> measuredFor;
  std::optional<unsigned long long> ticksThen;
  for (;;) {
    if (s->stopped) break;
    if (!s->askedAt) {
      s->changed.wait(lock);
      continue;
    }
    if (s->serverPid > 0 && measuredFor != s->askedAt) {
      measuredFor = s->askedAt;
      ticksThen = cpuTicks(s->serverPid);
    }
    const Clock::time_point due = *s->askedAt + s->deadline;
    if (Clock::now() < due) {
      s->changed.wait_until(lock, due);
      continue;
    }
    if (s->serverPid > 0 && ticksThen) {
      const auto ticksNow = cpuTicks(s->serverPid);
      // Working: a tenth of the time at least on the CPU (a flooded server takes nearly all of
      // it; one that only reads the questions it never answers, next to nothing).
      const auto busyTicks = static_cast<unsigned long long>(
          std::chrono::duration<double>(s->deadline).count() * static_cast<double>(::sysconf(_SC_CLK_TCK)) / 10);
      if (ticksNow && *ticksNow >= *ticksThen + std::max(1ULL, busyTicks)) {
        common::trace("display", "the X server is slow to answer but working: waited for");
        ticksThen = ticksNow;
        s->changed.wait_for(lock, s->deadline);
        continue;
      }
    }
    ::shutdown(s->descriptor, SHUT_RDWR);
    common::trace("display", "the X server did not answer within " + std::to_string(s->deadline.count()) +
                                 " ms: taken as lost");
    break;
  }
  ::close(s->descriptor);
}

}  // namespace

std::unique_ptr<XServerWatch> XServerWatch::start(const std::string& displayName, int descriptor,
                                                  std::chrono::milliseconds deadline,
                                                  std::chrono::milliseconds interval) {
  auto shared = std::make_shared<Shared>();
  shared->displayName = displayName;
  shared->descriptor = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (shared->descriptor < 0) return nullptr;
  shared->deadline = deadline;
  shared->interval = interval;
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0) shared->serverPid = peer.pid;
  std::thread([shared] { askQuestions(shared); }).detach();
  std::thread([shared] { keepTime(shared); }).detach();
  return std::unique_ptr<XServerWatch>(new XServerWatch(shared));
}

XServerWatch::~XServerWatch() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopped = true;
  }
  shared_->changed.notify_all();
}

}  // namespace platform::linux_impl
