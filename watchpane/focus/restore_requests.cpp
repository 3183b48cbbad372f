#include "watchpane/focus/restore_requests.h"

#include <optional>
#include <vector>

#include "watchpane/focus/element_access.h"

namespace watchpane::focus {

void runLoopFor(platform::Platform& platform, double seconds) {
  platform.application.runUntilDate(platform.clock.absoluteTime() + seconds);
}

void bringAppForward(platform::Platform& platform, const platform::RunningApplication& app) {
  pid_t pid = app.processIdentifier;
  if (platform::Node application = applicationNode(platform, pid)) platform.accessibility.activateApplication(application);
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
  platform::Node application = applicationNode(platform, pid, menuMessagingTimeout);
  if (!application) return;
  if (platform.accessibility.openMenus(application).empty()) return;

  postEscape(platform, pid, true);
  postEscape(platform, pid, false);
  runLoopFor(platform, kMenuSettleSec);
}

}  // namespace watchpane::focus
