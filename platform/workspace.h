#pragma once
// Running applications and the frontmost one.
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct RunningApplication {
  pid_t processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// A top-level window as the window system (window manager, compositor) lists it: its title is
// the window system's own, read without asking the application.
struct DesktopWindow {
  uint64_t id = 0;
  pid_t processIdentifier = 0;  // 0 when no process can be told
  std::optional<std::string> bundleIdentifier;
  std::string title;
  bool front = false;  // the active window
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  // The front window's own name for what it shows, where it may differ from its application's:
  // on X the instance part of its WM_CLASS (an installed browser web app's "crx_<id>", whose
  // class names only the browser). Nothing where the platform has no such name.
  virtual std::optional<std::string> frontWindowInstance() { return std::nullopt; }
  // In the desktop's order.
  virtual std::vector<RunningApplication> runningApplications() = 0;
  // Asks the application to activate; the result says only whether the request was made.
  virtual bool activateWithOptions(const RunningApplication& app, unsigned options) = 0;
  // The top-level windows, topmost first; empty where the window system lists none to us.
  virtual std::vector<DesktopWindow> windows() { return {}; }
  // Asks for that window to come to the front; false when nothing could be asked.
  virtual bool activateWindow(uint64_t id) {
    (void)id;
    return false;
  }
};

}  // namespace platform
