#pragma once
// Which window is which, by title: the window system's own titles first (they need no answer
// from the application, and an application without an accessibility tree has them too), the
// accessibility tree's where the window system lists no windows to us.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace watchpane::focus {

// Whether the window belongs to the application: the same process, or, where no process could
// be told for either, the same identifier.
bool windowOf(const platform::DesktopWindow& window, const platform::RunningApplication& app);

// The title of the front window, for the front application (pid 0: none); "" when unknown.
std::string frontWindowTitle(platform::Platform& platform, const std::optional<platform::RunningApplication>& front);

// The title of the application's main window: its front one, else its topmost; "" when unknown.
std::string applicationWindowTitle(platform::Platform& platform, const platform::RunningApplication& app);

// A title that names the recorded one: equal to it, else beginning with or containing it (the
// tests raiseWindowTitled picks a window by).
bool titleNames(const std::string& title, const std::string& recorded);

// The window of one of the applications whose title names the recorded one: an equal title in
// any of them before a partial one. Nothing when none has it or the window system lists none.
std::optional<platform::DesktopWindow> windowTitled(const std::vector<platform::DesktopWindow>& windows,
                                                    const std::vector<platform::RunningApplication>& apps,
                                                    const std::string& recorded);

}  // namespace watchpane::focus
