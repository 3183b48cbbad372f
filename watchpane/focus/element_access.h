#pragma once
// Reading and acting on other applications' windows through the accessibility tree. Stateless:
// every failure gives an empty result or no action, and the caller decides what that means.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/platform.h"

namespace watchpane::focus {

// Messaging time-out set on every application element made here, right after making it.
inline constexpr float appMessagingTimeout = 1.5f;

inline constexpr const char* kAXWindows = "AXWindows";
inline constexpr const char* kAXChildren = "AXChildren";
inline constexpr const char* kAXRole = "AXRole";
inline constexpr const char* kAXSubrole = "AXSubrole";
inline constexpr const char* kAXMain = "AXMain";
inline constexpr const char* kAXTitle = "AXTitle";
inline constexpr const char* kAXFocused = "AXFocused";
inline constexpr const char* kAXFrontmost = "AXFrontmost";
inline constexpr const char* kAXRaise = "AXRaise";
inline constexpr const char* kAXApplicationRole = "AXApplication";
inline constexpr const char* kAXStandardWindowSubrole = "AXStandardWindow";
inline constexpr const char* kAXMenuRole = "AXMenu";

// The attribute's value when the read succeeds with a value; nothing for any other result.
std::optional<platform::AXValue> copyAttribute(platform::Platform& platform, const platform::Element& element,
                                               const std::string& attribute);

// The attribute as text: a string as it is, else a number's decimal text ("1" for true), else "".
std::string stringAttribute(platform::Platform& platform, const platform::Element& element,
                            const std::string& attribute);

// The application's windows in its own order, without application elements; only the standard
// windows when it has any.
std::vector<platform::Element> appWindows(platform::Platform& platform, const platform::Element& application);

// Title of the process's main window, else of its first window, else "".
std::string mainWindowTitle(platform::Platform& platform, pid_t pid);

// Raises, makes main and focuses the window whose title equals the given one, else the first
// whose title begins with or contains it, else the first window.
void raiseWindowTitled(platform::Platform& platform, pid_t pid, const std::string& title);

// The first running application with that bundle identifier, in the workspace's order.
std::optional<platform::RunningApplication> findRunningApp(platform::Platform& platform,
                                                           const std::string& bundleIdentifier);

}  // namespace watchpane::focus
