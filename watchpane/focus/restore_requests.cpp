#include "watchpane/focus/restore_requests.h"

#include <optional>
#include <vector>

#include "watchpane/focus/element_access.h"
#include "watchpane/input/human_input_monitor.h"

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

void postMarkedEscape(platform::Platform& platform, platform::EventSource* source, pid_t pid, bool keyDown) {
  std::optional<platform::KeyEvent> event = platform.input.createKeyboardEvent(source, kEscapeKeyCode, keyDown);
  if (!event) return;
  event->sourceUserData = input::syntheticEventMarker;
  platform.input.postToPid(pid, *event);
}

}  // namespace

void closeOpenMenu(platform::Platform& platform, pid_t pid) {
  platform::Node application = applicationNode(platform, pid, menuMessagingTimeout);
  if (!application) return;
  if (platform.accessibility.openMenus(application).empty()) return;

  auto source = platform.input.createEventSource(platform::EventSourceState::HIDSystem);
  postMarkedEscape(platform, source.get(), pid, true);
  postMarkedEscape(platform, source.get(), pid, false);
  runLoopFor(platform, kMenuSettleSec);
}

}  // namespace watchpane::focus
