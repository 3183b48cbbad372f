#pragma once
// The session's windows as GNOME Shell lists them through the package's extension
// (gnome_shell_windows.h), for the accessibility service (DesktopWindows) and as the
// workspace: the window with the focus in front, the Shell's stacking order, activation by the
// Shell itself. Where the extension does not answer (not installed, not enabled, not yet loaded,
// another desktop), the services given as the fallback answer instead, for the whole process.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/atspi/desktop_windows.h"
#include "platform/wayland/gnome_shell_windows.h"
#include "platform/workspace.h"

namespace platform::wayland_impl {

class ShellDesktop {
 public:
  // `nameOf`: the name a process's accessible application gives itself (Qt's application name),
  // one more word on its application id.
  explicit ShellDesktop(std::function<std::optional<std::string>(pid_t)> nameOf) : nameOf_(std::move(nameOf)) {}

  // Whether the extension answers; asked once, on first use.
  bool available();
  // Freshly read; bottom first.
  std::vector<ShellWindow> stacking();
  // The last reading's window, read afresh when it is not there.
  std::optional<ShellWindow> find(uint64_t id);
  bool activate(uint64_t id);
  // The application's one identifier (process_app_id.h), from what the Shell tells of the window.
  std::optional<std::string> identifierOf(const ShellWindow& w);
  std::optional<std::string> nameOf(pid_t pid) { return nameOf_ ? nameOf_(pid) : std::nullopt; }

 private:
  std::function<std::optional<std::string>(pid_t)> nameOf_;
  bool checked_ = false;
  std::unique_ptr<GnomeShellWindows> shell_;
  std::vector<ShellWindow> last_;
};

// The extension's state as doctor names it (SessionFacts::shellExtension).
std::string shellExtensionFact();

std::shared_ptr<linux_impl::DesktopWindows> makeShellWindows(std::shared_ptr<ShellDesktop> desktop,
                                                            std::shared_ptr<linux_impl::DesktopWindows> fallback);
std::unique_ptr<Workspace> makeShellWorkspace(std::shared_ptr<ShellDesktop> desktop, std::unique_ptr<Workspace> fallback);

}  // namespace platform::wayland_impl
