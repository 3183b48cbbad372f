#include "watchpane/focus/element_access.h"

#include "common/text.h"

namespace watchpane::focus {

platform::Node applicationNode(platform::Platform& platform, pid_t pid, double answerTimeout) {
  if (pid < 1 || platform.accessibility.availability() != platform::Availability::Available) return nullptr;
  platform::Node application = platform.accessibility.application(pid);
  if (application) platform.accessibility.setAnswerTimeout(application, answerTimeout);
  return application;
}

std::string titleOf(platform::Platform& platform, const platform::Node& node) {
  if (!node) return {};
  return platform.accessibility.title(node).value_or("");
}

std::vector<platform::Node> appWindows(platform::Platform& platform, const platform::Node& application) {
  if (!application) return {};
  std::vector<platform::Node> windows;
  std::vector<platform::Node> standard;
  for (const auto& node : platform.accessibility.windows(application)) {
    auto role = platform.accessibility.role(node);
    if (role == platform::Role::Application) continue;
    windows.push_back(node);
    if (role == platform::Role::Window) standard.push_back(node);
  }
  return standard.empty() ? windows : standard;
}

std::string mainWindowTitle(platform::Platform& platform, pid_t pid) {
  platform::Node application = applicationNode(platform, pid);
  if (!application) return {};

  std::vector<platform::Node> windows = appWindows(platform, application);
  if (windows.empty()) return {};

  platform::Node chosen = windows.front();
  if (platform::Node front = platform.accessibility.frontWindow(application)) {
    size_t wanted = platform.accessibility.hash(front);
    for (const auto& window : windows) {
      if (platform.accessibility.hash(window) == wanted) {
        chosen = window;
        break;
      }
    }
  }
  return titleOf(platform, chosen);
}

void raiseWindowTitled(platform::Platform& platform, pid_t pid, const std::string& title) {
  if (pid < 1 || title.empty()) return;
  platform::Node application = applicationNode(platform, pid);
  if (!application) return;

  std::vector<platform::Node> windows = appWindows(platform, application);
  if (windows.empty()) return;

  // Each window's title is read once.
  std::vector<std::string> titles;
  for (const auto& window : windows) titles.push_back(titleOf(platform, window));
  platform::Node chosen;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (common::canonicallyEqual(titles[i], title)) {
      chosen = windows[i];
      break;
    }
  }
  if (!chosen) {
    // Each window is tested for both a prefix and containment before the next one is looked at.
    for (size_t i = 0; i < windows.size(); ++i) {
      if (common::canonicallyHasPrefix(titles[i], title) || common::canonicallyContains(titles[i], title)) {
        chosen = windows[i];
        break;
      }
    }
  }
  if (!chosen) chosen = windows.front();

  // The outcome shows only in which application ends up in front, so the result is not looked at.
  platform.accessibility.activateWindow(chosen);
}

std::optional<platform::RunningApplication> findRunningApp(platform::Platform& platform,
                                                           const std::string& bundleIdentifier) {
  for (auto& app : platform.workspace.runningApplications()) {
    if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier) return app;
  }
  return std::nullopt;
}

}  // namespace watchpane::focus
