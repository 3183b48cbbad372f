#pragma once
// The application a process belongs to, as the process itself and the session record it: where
// the compositor gives a window's app id but not its process, these tell which process shows it.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::linux_impl {

// The identifiers that name a process's application, most telling first: its Flatpak
// application id (the sandbox's .flatpak-info), the application id of the systemd unit the
// session started it in (app-LAUNCHER-ID-RANDOM.scope, app-LAUNCHER-ID@RANDOM.service), and the
// desktop file it was launched from (GIO_LAUNCHED_DESKTOP_FILE, for that very process).
// `procRoot` is /proc but in tests.
std::vector<std::string> processAppIds(pid_t pid, const std::string& procRoot = "/proc");
// The names of its program, as GTK and Qt name a window that has no application id: the
// program's file name, and for a script run by an interpreter the script's.
std::vector<std::string> programNames(pid_t pid, const std::string& procRoot = "/proc");

// The application id in a /proc/PID/cgroup text, when its unit is an application's.
std::optional<std::string> appIdFromCgroup(std::string_view cgroup);
// The application's name in a .flatpak-info text.
std::optional<std::string> appIdFromFlatpakInfo(std::string_view info);

// The one identifier of an application, the same on X, sway, KWin and GNOME, in this order:
//   1. its application id: the first of `applicationIds` (what the desktop tells of the
//      application's own id, most telling first: the GTK application id it registered, a
//      Wayland window's app id, X's _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE, Qt's
//      application name, X's WM_CLASS class) that is more than its program's name, whatever the
//      letter case (GTK 3 gives Wayland its program's name, X's class is it with a capital, and
//      every toolkit names an application so that has no id);
//   2. else the desktop file it was started from (the session's systemd unit, GIO's launch mark);
//   3. else its Flatpak id;
//   4. else its program's name (for a script, the script's).
// A trailing ".desktop" is dropped. Nothing when none is known (no process and no id).
std::optional<std::string> applicationIdentifier(pid_t pid, const std::vector<std::string>& applicationIds,
                                                 const std::string& procRoot = "/proc");

// The application id a GTK 4 application's accessible objects carry in their object paths
// ("/org/gnome/Calculator/a11y/..." for org.gnome.Calculator), also where it owns no name on the
// session bus; nothing for other paths. A dash of the id reads as an underscore there.
std::optional<std::string> appIdFromAccessiblePath(std::string_view path);

// Whether the compositor's app id names one of these (a trailing ".desktop" aside).
bool appIdMatches(std::string_view appId, const std::vector<std::string>& ids);

}  // namespace platform::linux_impl
