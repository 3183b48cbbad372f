#include "watchpane/focus/element_access.h"

#include <variant>

#include "common/text.h"

namespace watchpane::focus {

namespace {

// The trusted application element for a live process id, with its time-out set; nothing else.
platform::Element trustedApplicationElement(platform::Platform& platform, pid_t pid) {
  if (pid < 1 || !platform.accessibility.isProcessTrusted()) return nullptr;
  platform::Element application = platform.accessibility.createApplication(pid);
  if (application) platform.accessibility.setMessagingTimeout(application, appMessagingTimeout);
  return application;
}

}  // namespace

std::optional<platform::AXValue> copyAttribute(platform::Platform& platform, const platform::Element& element,
                                               const std::string& attribute) {
  if (!element) return std::nullopt;
  platform::AXCopyResult result = platform.accessibility.copyAttributeValue(element, attribute);
  if (result.error != platform::AXError::Success) return std::nullopt;
  return std::move(result.value);
}

std::string stringAttribute(platform::Platform& platform, const platform::Element& element,
                            const std::string& attribute) {
  if (auto value = copyAttribute(platform, element, attribute)) {
    if (const auto* text = std::get_if<platform::AXText>(&*value)) return text->utf8;
  }
  if (auto value = copyAttribute(platform, element, attribute)) {
    if (const auto* number = std::get_if<platform::AXNumber>(&*value)) return number->stringValue();
  }
  return {};
}

std::vector<platform::Element> appWindows(platform::Platform& platform, const platform::Element& application) {
  std::vector<platform::Element> listed;
  if (auto value = copyAttribute(platform, application, kAXWindows)) {
    if (auto* elements = std::get_if<std::vector<platform::Element>>(&*value)) listed = std::move(*elements);
  }

  std::vector<platform::Element> windows;
  for (const auto& element : listed) {
    if (stringAttribute(platform, element, kAXRole) != kAXApplicationRole) windows.push_back(element);
  }
  std::vector<platform::Element> standard;
  for (const auto& window : windows) {
    if (stringAttribute(platform, window, kAXSubrole) == kAXStandardWindowSubrole) standard.push_back(window);
  }
  return standard.empty() ? windows : standard;
}

std::string mainWindowTitle(platform::Platform& platform, pid_t pid) {
  platform::Element application = trustedApplicationElement(platform, pid);
  if (!application) return {};

  std::vector<platform::Element> windows = appWindows(platform, application);
  if (windows.empty()) return {};

  platform::Element chosen = windows.front();
  for (const auto& window : windows) {
    if (stringAttribute(platform, window, kAXMain) == "1") {
      chosen = window;
      break;
    }
  }
  return stringAttribute(platform, chosen, kAXTitle);
}

void raiseWindowTitled(platform::Platform& platform, pid_t pid, const std::string& title) {
  if (pid < 1 || title.empty()) return;
  platform::Element application = trustedApplicationElement(platform, pid);
  if (!application) return;

  std::vector<platform::Element> windows = appWindows(platform, application);
  if (windows.empty()) return;

  platform::Element chosen;
  for (const auto& window : windows) {
    if (common::canonicallyEqual(stringAttribute(platform, window, kAXTitle), title)) {
      chosen = window;
      break;
    }
  }
  if (!chosen) {
    // Each window is tested for both a prefix and containment before the next one is looked at.
    for (const auto& window : windows) {
      if (common::canonicallyHasPrefix(stringAttribute(platform, window, kAXTitle), title) ||
          common::canonicallyContains(stringAttribute(platform, window, kAXTitle), title)) {
        chosen = window;
        break;
      }
    }
  }
  if (!chosen) chosen = windows.front();

  // The outcome shows only in which application ends up in front, so results are not looked at.
  platform.accessibility.performAction(chosen, kAXRaise);
  platform.accessibility.setAttributeValue(chosen, kAXMain, platform::AXNumber::boolean(true));
  platform.accessibility.setAttributeValue(chosen, kAXFocused, platform::AXNumber::boolean(true));
}

std::optional<platform::RunningApplication> findRunningApp(platform::Platform& platform,
                                                           const std::string& bundleIdentifier) {
  for (auto& app : platform.workspace.runningApplications()) {
    if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier) return app;
  }
  return std::nullopt;
}

}  // namespace watchpane::focus
