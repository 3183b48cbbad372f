#pragma once
// Reading and acting on other applications' windows through the accessibility tree. Stateless:
// every failure gives an empty result or no action, and the caller decides what that means.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/platform.h"

namespace watchpane::focus {

// Answer time-out set on every application node made here, right after making it.
inline constexpr double appAnswerTimeout = 1.5;

// The application node of a live process id, with its time-out set; null when the accessibility
// service cannot be used.
platform::Node applicationNode(platform::Platform& platform, pid_t pid, double answerTimeout = appAnswerTimeout);

// The node's title, "" when it has none.
std::string titleOf(platform::Platform& platform, const platform::Node& node);

// The application's windows in its own order, without application nodes; only the standard
// windows when it has any.
std::vector<platform::Node> appWindows(platform::Platform& platform, const platform::Node& application);

// Title of the process's main window, else of its first window, else "".
std::string mainWindowTitle(platform::Platform& platform, pid_t pid);

// Activates (raises, makes main, focuses) the window whose title equals the given one, else the
// first whose title begins with or contains it, else the first window.
void raiseWindowTitled(platform::Platform& platform, pid_t pid, const std::string& title);

// The first running application with that bundle identifier, in the workspace's order.
std::optional<platform::RunningApplication> findRunningApp(platform::Platform& platform,
                                                           const std::string& bundleIdentifier);

}  // namespace watchpane::focus
