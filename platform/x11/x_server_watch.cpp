#include "platform/x11/x_server_watch.h"

#include <condition_variable>
#include <fcntl.h>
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

// Keeps the time of the question waiting; past the deadline the server counts as lost.
void keepTime(const std::shared_ptr<Shared>& s) {
  std::unique_lock lock(s->mutex);
  for (;;) {
    if (s->stopped) break;
    if (!s->askedAt) {
      s->changed.wait(lock);
      continue;
    }
    const Clock::time_point due = *s->askedAt + s->deadline;
    if (Clock::now() < due) {
      s->changed.wait_until(lock, due);
      continue;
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
