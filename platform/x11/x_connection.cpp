#include "platform/x11/x_connection.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xext.h>

#include "common/text.h"
#include "common/trace.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/standard_streams.h"

namespace platform::linux_impl {

namespace {

int gLastError = 0;

// A protocol error (a window gone between two requests) becomes an absent value, never
// Xlib's message and exit.
int silentErrorHandler(Display*, XErrorEvent* e) {
  gLastError = e->error_code;
  return 0;
}

// The display went away: nothing can be shown or read any more. The controller learns of it
// from the exit, which is the orderly status of every mode; this is the only place besides
// main that ends the process, since Xlib does not survive the return of this handler.
int lostConnectionHandler(Display*) { endForLostDisplay(); }

// An extension asked of a server without it reads as absent, without libXext's message.
int silentExtensionHandler(Display*, _Xconst char*, _Xconst char*) { return 0; }

// A server that takes the connection and never answers its set-up (a stopped X server) would
// hold XOpenDisplay for good: it is given this long, as the compositor and the buses are.
constexpr std::chrono::milliseconds kOpenDeadline{1000};

// XOpenDisplay on a thread of its own, waited for until the deadline. Past it the display counts
// as absent and the thread is left blocked until the process ends; nothing else touches Xlib
// then, and the main thread touches the display only once the thread has handed it over.
Display* openWithDeadline(std::chrono::milliseconds deadline) {
  auto opened = std::make_shared<std::promise<Display*>>();
  std::future<Display*> result = opened->get_future();
  std::thread([opened] { opened->set_value(XOpenDisplay(nullptr)); }).detach();
  if (result.wait_for(deadline) == std::future_status::ready) return result.get();
  common::trace("display", "the X display did not answer its connection within 1 s: taken as absent");
  return nullptr;
}

}  // namespace

std::shared_ptr<XConnection> XConnection::open() {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  XSetErrorHandler(silentErrorHandler);
  XSetIOErrorHandler(lostConnectionHandler);
  XSetExtensionErrorHandler(silentExtensionHandler);
  Display* d = nullptr;
  {
    // Xlib prints the server's reason for a refusal ("Authorization required, ...") itself.
    StandardErrorMuted muted;
    d = openWithDeadline(kOpenDeadline);
  }
  if (d == nullptr) return nullptr;
  // Watched from before the first round trip on: every later wait on the server has a deadline.
  auto watch = XServerWatch::start(DisplayString(d), ConnectionNumber(d));
  return std::shared_ptr<XConnection>(new XConnection(d, std::move(watch)));
}

XConnection::XConnection(Display* d, std::unique_ptr<XServerWatch> watch)
    : display_(d), watch_(std::move(watch)), screen_(DefaultScreen(d)), root_(RootWindow(d, DefaultScreen(d))) {
  int event = 0;
  int error = 0;
  int opcode = 0;
  if (XQueryExtension(d, "XInputExtension", &opcode, &event, &error)) {
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(d, &major, &minor) == XSuccess && (major > 2 || (major == 2 && minor >= 2))) xiOpcode_ = opcode;
  }
}

XConnection::~XConnection() {
  // Still watched: closing waits for the server's answer. The watch goes after it.
  XCloseDisplay(display_);
  watch_.reset();
}

Atom XConnection::atom(const char* name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end()) return it->second;
  Atom a = XInternAtom(display_, name, False);
  atoms_[name] = a;
  return a;
}

void XConnection::addHandler(Handler handler) { handlers_.push_back(std::move(handler)); }

int XConnection::dispatchPending(int maxEvents) {
  int count = 0;
  for (;;) {
    if (count >= maxEvents) return count;
    if (XPending(display_) == 0) break;
    XEvent ev;
    XNextEvent(display_, &ev);
    ++count;
    bool cookie = ev.type == GenericEvent && XGetEventData(display_, &ev.xcookie);
    for (auto& h : handlers_) {
      if (h(ev)) break;
    }
    if (cookie) XFreeEventData(display_, &ev.xcookie);
  }
  drainedAt_ = XNextRequest(display_);
  return count;
}

bool XConnection::waitReadable(double timeoutSec) {
  // XPending flushes and then reads what came; each read is a system call, so it is the only
  // one before the poll. With events queued already it neither flushes nor reads.
  if (XEventsQueued(display_, QueuedAlready) > 0) {
    XFlush(display_);
    return true;
  }
  // Right after a drain with nothing asked since, all that can come is still on the socket,
  // which the poll sees.
  if (XNextRequest(display_) != drainedAt_ && XPending(display_) > 0) return true;
  std::vector<int> others;
  bool sourceDue = false;  // a source, not the caller, set how long to wait
  for (auto& source : waitSources_) {
    source.descriptors(others);
    const double due = source.secondsUntilDue();
    if (due <= timeoutSec) {
      timeoutSec = due;
      sourceDue = true;
    }
  }
  std::vector<pollfd> fds;
  fds.push_back(pollfd{ConnectionNumber(display_), POLLIN, 0});
  for (int fd : others) fds.push_back(pollfd{fd, POLLIN, 0});
  int ms = timeoutSec <= 0 ? 0 : static_cast<int>(timeoutSec * 1000.0 + 0.999);
  int n = 0;
  do {
    n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), ms);
  } while (n < 0 && errno == EINTR);
  return n != 0 || sourceDue;
}

int XConnection::lastError() const { return gLastError; }
void XConnection::resetErrors() { gLastError = 0; }
bool XConnection::syncFailed() {
  XSync(display_, False);
  return gLastError != 0;
}

std::string latin1ToUtf8(const std::string& latin1) {
  // Each Latin-1 byte is the code point of the same number.
  std::u32string scalars;
  scalars.reserve(latin1.size());
  for (unsigned char c : latin1) scalars.push_back(c);
  return common::fromScalars(scalars);
}

}  // namespace platform::linux_impl
