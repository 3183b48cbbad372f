#pragma once
// Which process shows a window the compositor lists. The window lists of Wayland give a
// window's app id and title but never its process, and the workspace and accessibility need
// the process. It is found among the applications on the accessibility bus, in this order:
//   1. the process that owns the app id as a name on the session bus (a GTK application owns
//      its application id, which is also its windows' app id);
//   2. the processes whose own identifiers name the app id (process_app_id.h: Flatpak id,
//      systemd scope, launching desktop file), or whose accessible application carries it as
//      its name (Qt's application name); else those whose program is named so (a window
//      without an application id carries its program's name);
//   3. among several such processes, one matched by a name alone (its accessible name or its
//      program's), or when none matched, the one with a window of the same
//      title (the first one the registry lists when several have one).
// A window no process can be told for has process 0.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/atspi/atspi_bus.h"
#include "platform/wayland/foreign_toplevels.h"
#include "platform/wayland/session_bus.h"

namespace platform::wayland_impl {

class ToplevelOwners {
 public:
  // `announced`: where the session says the accessibility bus is (an X root window), may be empty.
  explicit ToplevelOwners(std::function<std::string()> announced) : announced_(std::move(announced)) {}

  pid_t ownerOf(const Toplevel& window);
  // The application's identifier: the app id, unless the process is a GTK application whose
  // application id differs from it (GTK 3 gives Wayland its program's name), so that an
  // application has the identifier it has on X; for a window without an app id, what its
  // process says of itself.
  std::optional<std::string> identifierOf(const Toplevel& window, pid_t pid);
  // The name the process's accessible application gives itself; nothing when it has none.
  std::optional<std::string> applicationName(pid_t pid);
  // Connected when first wanted; null without a session bus.
  SessionBus* sessionBus();

 private:
  struct App {
    std::string busName;
    pid_t pid = 0;
    std::string name;
    std::vector<std::string> ids;
    std::vector<std::string> programs;
    std::optional<std::vector<std::string>> titles;  // read when first wanted
  };
  void loadApplications();
  const std::vector<std::string>& titlesOf(App& app);

  std::function<std::string()> announced_;
  std::unique_ptr<SessionBus> sessionBus_;
  bool sessionChecked_ = false;
  bool busChecked_ = false;
  std::unique_ptr<linux_impl::AtspiBus> bus_;
  std::vector<App> apps_;
  double loadedAt_ = -1;
  std::map<uint64_t, pid_t> known_;
  std::map<pid_t, std::vector<std::string>> gtkIds_;
};

}  // namespace platform::wayland_impl
