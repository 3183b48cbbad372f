#include "watchpane/focus/window_titles.h"

#include "common/text.h"
#include "watchpane/focus/element_access.h"

namespace watchpane::focus {

bool windowOf(const platform::DesktopWindow& window, const platform::RunningApplication& app) {
  if (app.processIdentifier > 0) return window.processIdentifier == app.processIdentifier;
  return window.processIdentifier < 1 && window.bundleIdentifier && window.bundleIdentifier == app.bundleIdentifier;
}

std::string frontWindowTitle(platform::Platform& platform, const std::optional<platform::RunningApplication>& front) {
  if (!front) return {};
  // A window the window system shows without a title says nothing of it: the tree is asked.
  for (const auto& w : platform.workspace.windows()) {
    if (w.front && windowOf(w, *front) && !w.title.empty()) return w.title;
  }
  return mainWindowTitle(platform, front->processIdentifier);
}

std::string applicationWindowTitle(platform::Platform& platform, const platform::RunningApplication& app) {
  std::optional<std::string> topmost;
  for (const auto& w : platform.workspace.windows()) {
    if (!windowOf(w, app) || w.title.empty()) continue;
    if (w.front) return w.title;
    if (!topmost) topmost = w.title;
  }
  if (topmost) return *topmost;
  return mainWindowTitle(platform, app.processIdentifier);
}

bool titleNames(const std::string& title, const std::string& recorded) {
  return common::canonicallyEqual(title, recorded) || common::canonicallyHasPrefix(title, recorded) ||
         common::canonicallyContains(title, recorded);
}

std::optional<platform::DesktopWindow> windowTitled(const std::vector<platform::DesktopWindow>& windows,
                                                    const std::vector<platform::RunningApplication>& apps,
                                                    const std::string& recorded) {
  if (recorded.empty()) return std::nullopt;
  auto ofApps = [&](const platform::DesktopWindow& w) {
    for (const auto& app : apps) {
      if (windowOf(w, app)) return true;
    }
    return false;
  };
  for (const auto& w : windows) {
    if (ofApps(w) && common::canonicallyEqual(w.title, recorded)) return w;
  }
  for (const auto& w : windows) {
    if (ofApps(w) && titleNames(w.title, recorded)) return w;
  }
  return std::nullopt;
}

}  // namespace watchpane::focus
