#pragma once
// GNOME's window list and activation, through the small GNOME Shell extension the package ships
// (uuid below). Under Wayland GNOME lists no windows to an ordinary client and refuses their
// activation (focus-stealing prevention refuses tokens and focus requests); the Shell itself may
// activate any window, and the extension offers exactly that on the session bus: the list of
// windows and the activation of one of them, nothing else of the Shell.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <dbus/dbus.h>

namespace platform::wayland_impl {

inline constexpr const char* kShellExtensionUuid = "watchpane@users.noreply.github.com";

struct ShellWindow {
  uint64_t id = 0;  // the Shell's own, valid while the window lives
  pid_t pid = 0;    // 0 when the Shell does not know it
  std::string title;
  std::string appId;             // a Wayland window's app id, an X window's class (both often the program's name)
  std::string gtkApplicationId;  // the GTK application id the toolkit told the Shell
  std::string flatpakId;         // the sandbox's application id
  bool focused = false;
};

// Where the extension stands in the running Shell, as doctor tells it.
enum class ShellExtensionState {
  NoShell,    // no GNOME Shell on the session bus
  Active,     // it answers
  NotLoaded,  // installed, but the Shell has not read it: under Wayland it does at the next login
  Disabled,   // the Shell has it, not enabled
  Failed,     // the Shell has it and took it for enabled, but it does not answer (an error, a
              // Shell version it does not know)
  Missing,    // not installed
};

class GnomeShellWindows {
 public:
  // Nothing without a session bus.
  static std::unique_ptr<GnomeShellWindows> connect();
  ~GnomeShellWindows();
  GnomeShellWindows(const GnomeShellWindows&) = delete;
  GnomeShellWindows& operator=(const GnomeShellWindows&) = delete;

  // The windows, bottom of the stack first; nothing when the extension does not answer.
  std::optional<std::vector<ShellWindow>> list();
  // Asks the Shell to activate the window (its workspace first, un-minimised); false when the
  // extension did not answer or the window is gone.
  bool activate(uint64_t id);
  // `dataDirs`: where extensions are installed (XDG_DATA_HOME, then XDG_DATA_DIRS).
  ShellExtensionState extensionState(const std::vector<std::string>& dataDirs);

 private:
  explicit GnomeShellWindows(DBusConnection* c) : c_(c) {}
  DBusConnection* c_;
};

// XDG_DATA_HOME (else ~/.local/share), then XDG_DATA_DIRS (else /usr/local/share:/usr/share).
std::vector<std::string> dataDirectories();

// The windows in a ListWindows reply's first argument (a(tussssb)); nothing when it is not one.
std::optional<std::vector<ShellWindow>> shellWindowsFrom(DBusMessageIter& array);

}  // namespace platform::wayland_impl
