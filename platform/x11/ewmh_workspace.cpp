#include "platform/x11/desktop_services.h"
#include "platform/x11/ewmh_windows.h"
#include "platform/linux/process_app_id.h"

#include <algorithm>

namespace platform::linux_impl {

namespace {

// The workspace as the window manager describes it: applications are the processes that own
// client windows, the frontmost one owns the active window.
class EwmhWorkspace : public Workspace {
 public:
  explicit EwmhWorkspace(std::shared_ptr<XConnection> x) : windows_(std::move(x)) {}

  std::optional<RunningApplication> frontmostApplication() override {
    auto active = windows_.activeWindow();
    if (!active) return std::nullopt;
    pid_t pid = windows_.ownerPid(*active);
    std::vector<Window> clients = windows_.clientList();
    return describe(pid, *active, clients);
  }

  std::optional<std::string> frontWindowInstance() override {
    auto active = windows_.activeWindow();
    return active ? windows_.wmClassInstance(*active) : std::nullopt;
  }

  std::vector<RunningApplication> runningApplications() override {
    std::vector<Window> clients = windows_.clientList();
    std::vector<pid_t> seen;
    std::vector<RunningApplication> apps;
    for (Window w : clients) {
      pid_t pid = windows_.ownerPid(w);
      if (pid < 1 || std::find(seen.begin(), seen.end(), pid) != seen.end()) continue;
      seen.push_back(pid);
      apps.push_back(describe(pid, w, clients));
    }
    return apps;
  }

  bool activateWithOptions(const RunningApplication& app, unsigned) override {
    if (app.processIdentifier < 1) return false;
    // The application's top window: the last of its windows in the bottom-first stacking list.
    std::vector<Window> stacking = windows_.stackingList();
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
      if (windows_.ownerPid(*it) == app.processIdentifier) return windows_.requestActivation(*it);
    }
    return false;
  }

 private:
  // Identifier and name of the process, from the given window first, then from its other
  // client windows, so that every window of one process reports the same application.
  RunningApplication describe(pid_t pid, Window first, const std::vector<Window>& clients) {
    std::vector<Window> own{first};
    if (pid > 0) {
      for (Window w : clients) {
        if (w != first && windows_.ownerPid(w) == pid) own.push_back(w);
      }
    }
    RunningApplication app;
    app.processIdentifier = pid;
    // The one order of every desktop (process_app_id.h): GTK's application id, the desktop file
    // name Qt and KDE give (their Wayland app id), the class where it is more than the program's
    // name (Qt's application name, a browser's web app), then what the process says of itself.
    std::vector<std::string> ids;
    for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
      for (Window w : own) {
        auto value = windows_.textProperty(w, property);
        if (value && !value->empty()) {
          ids.push_back(*value);
          break;
        }
      }
    }
    for (Window w : own) {
      if (auto cls = windows_.wmClassClass(w)) {
        app.localizedName = cls;
        ids.push_back(*cls);
        break;
      }
    }
    app.bundleIdentifier = applicationIdentifier(pid, ids);
    // A client of no known process (another machine's): its class.
    if (!app.bundleIdentifier) app.bundleIdentifier = app.localizedName;
    return app;
  }

  EwmhWindows windows_;
};

}  // namespace

std::unique_ptr<Workspace> makeEwmhWorkspace(std::shared_ptr<XConnection> x) {
  return std::make_unique<EwmhWorkspace>(std::move(x));
}

}  // namespace platform::linux_impl
