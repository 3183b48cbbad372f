#include "watchpane/focus/restore_requests.h"

#include <optional>
#include <variant>
#include <vector>

#include "watchpane/focus/element_access.h"

namespace watchpane::focus {

void runLoopFor(platform::Platform& platform, double seconds) {
  platform.application.runUntilDate(platform.clock.absoluteTime() + seconds);
}

void bringAppForward(platform::Platform& platform, const platform::RunningApplication& app) {
  pid_t pid = app.processIdentifier;
  if (pid >= 1 && platform.accessibility.isProcessTrusted()) {
    if (platform::Element application = platform.accessibility.createApplication(pid)) {
      platform.accessibility.setMessagingTimeout(application, appMessagingTimeout);
      platform.accessibility.setAttributeValue(application, kAXFrontmost, platform::AXNumber::boolean(true));
    }
  }
  platform.application.yieldActivationToApplication(app);
  platform.workspace.activateWithOptions(app, 0);
}

namespace {

// Our own keys are reported back as software by the desktop, so they never count as the
// person's input.
void postEscape(platform::Platform& platform, pid_t pid, bool keyDown) {
  platform.input.postKey(pid, platform::Key::Escape, keyDown);
}

}  // namespace

void closeOpenMenu(platform::Platform& platform, pid_t pid) {
  if (pid < 1 || !platform.accessibility.isProcessTrusted()) return;
  platform::Element application = platform.accessibility.createApplication(pid);
  if (!application) return;
  platform.accessibility.setMessagingTimeout(application, menuMessagingTimeout);

  std::vector<platform::Element> children;
  if (auto value = copyAttribute(platform, application, kAXChildren)) {
    if (auto* elements = std::get_if<std::vector<platform::Element>>(&*value)) children = std::move(*elements);
  }
  bool menuOpen = false;
  for (const auto& child : children) {
    if (stringAttribute(platform, child, kAXRole) == kAXMenuRole) {
      menuOpen = true;
      break;
    }
  }
  if (!menuOpen) return;

  postEscape(platform, pid, true);
  postEscape(platform, pid, false);
  runLoopFor(platform, kMenuSettleSec);
}

}  // namespace watchpane::focus
