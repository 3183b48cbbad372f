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

// Whether the compositor's app id names one of these (a trailing ".desktop" aside).
bool appIdMatches(std::string_view appId, const std::vector<std::string>& ids);

}  // namespace platform::linux_impl
