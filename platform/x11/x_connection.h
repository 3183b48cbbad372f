#pragma once
// The one X connection a process holds, shared by the Linux desktop services: its event
// dispatch, the application-event queue that the run loop hands out, and silent error handling.
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <X11/Xlib.h>

// Xlib's Success macro would rewrite AXError::Success; X code here compares with XSuccess.
inline constexpr int XSuccess = Success;
#undef Success

#include "platform/events.h"
#include "platform/x11/x_server_watch.h"

namespace platform::linux_impl {

struct PanelWindowInfo {
  const void* windowId = nullptr;  // Panel::windowId
  double height = 0;               // to turn X's top-left window coordinates into bottom-left ones
  // Where the content starts in the window (a shadow may surround it) and the pixels per point,
  // so that a click's window position becomes a point of the panel's views.
  double left = 0;
  double top = 0;
  double scale = 1;
};

class XConnection {
 public:
  // Nothing when no display can be reached. Installs the silent protocol-error handler and the
  // lost-connection handler for the whole process.
  static std::shared_ptr<XConnection> open();
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* display() const { return display_; }
  int screenNumber() const { return screen_; }
  Window root() const { return root_; }
  Atom atom(const char* name);

  // XInput2 2.2 when the server has it.
  bool hasXInput22() const { return xiOpcode_ >= 0; }
  int xiOpcode() const { return xiOpcode_; }

  // Every event the run loop reads is offered to the handlers in the order they were added
  // (generic-event cookies already hold their data); a handler returns true to consume it.
  using Handler = std::function<bool(XEvent& event)>;
  void addHandler(Handler handler);
  // Reads and dispatches the events already queued or readable now, at most maxEvents of them
  // (a flood must not keep the caller from its deadline); how many it dispatched.
  int dispatchPending(int maxEvents = std::numeric_limits<int>::max());
  // Waits until the connection or a wait source is readable, a wait source is due, or the
  // timeout passes (seconds); false only when the timeout passed with nothing to serve.
  bool waitReadable(double timeoutSec);

  // Other descriptors the run loop's waits serve beside the connection (the kernel's input
  // devices): polled with it, served on every pass, never blocking.
  struct WaitSource {
    std::function<void(std::vector<int>& descriptors)> descriptors;
    std::function<void()> serve;
    std::function<double()> secondsUntilDue;  // when it wants serving with nothing readable
  };
  void addWaitSource(WaitSource source) { waitSources_.push_back(std::move(source)); }
  void serveWaitSources() {
    for (auto& source : waitSources_) source.serve();
  }

  // Application events (clicks on panels) waiting for the run loop's pump.
  std::deque<AppEvent> appEvents;
  // Set by the application: which panel an X window belongs to.
  std::function<std::optional<PanelWindowInfo>(Window)> panelForWindow;

  // The application announces every panel window right after creating it and before mapping
  // it; listeners (the input service, which selects the panel clicks there) run at once.
  using WindowListener = std::function<void(Window)>;
  void addPanelWindowListener(WindowListener listener) { panelWindowListeners_.push_back(std::move(listener)); }
  void panelWindowCreated(Window window) {
    for (auto& listener : panelWindowListeners_) listener(window);
  }

  // The last protocol error code seen since resetErrors (0: none). Requests whose failure
  // matters sync and look here.
  int lastError() const;
  void resetErrors();
  // XSync, then whether a protocol error occurred since resetErrors.
  bool syncFailed();

 private:
  XConnection(Display* d, std::unique_ptr<XServerWatch> watch);
  Display* display_;
  // Ends the process through the lost-connection handler when the server falls silent.
  std::unique_ptr<XServerWatch> watch_;
  int screen_;
  Window root_;
  int xiOpcode_ = -1;
  unsigned long drainedAt_ = 0;  // the next request's number when the queue was last found empty
  std::vector<Handler> handlers_;
  std::vector<WindowListener> panelWindowListeners_;
  std::vector<WaitSource> waitSources_;
  std::unordered_map<std::string, Atom> atoms_;
};

// X text properties (STRING is Latin-1) as UTF-8.
std::string latin1ToUtf8(const std::string& latin1);

}  // namespace platform::linux_impl
