#pragma once
// KDE Plasma's window activation for an ordinary client. KWin lists and activates windows over
// its window-management protocol for privileged clients only (Plasma's own shell), but takes a
// script from any client of the session over D-Bus (org.kde.kwin.Scripting): a short script
// activates the window, as KDE's own command-line tools do.
#include <string>
#include <sys/types.h>

#include "platform/wayland/session_bus.h"

namespace platform::wayland_impl {

// The script that activates the process's newest window whose caption is `title`, else the
// newest whose caption begins with it, else holds it, else its newest window (un-minimised
// first).
std::string kwinActivationScript(pid_t pid, const std::string& title);
// A JavaScript string literal of the text, safe for any text.
std::string javascriptString(const std::string& text);

// Whether KWin is on the session bus.
bool kwinRuns(SessionBus& bus);
// Runs the script through KWin; false when KWin did not run it.
bool activateThroughKWin(SessionBus& bus, pid_t pid, const std::string& title);

}  // namespace platform::wayland_impl
