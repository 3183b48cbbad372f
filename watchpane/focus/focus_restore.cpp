#include "watchpane/focus/focus_restore.h"

#include "common/json.h"
#include "common/text.h"
#include "watchpane/focus/element_access.h"
#include "watchpane/focus/focus_modes.h"
#include "watchpane/focus/restore_requests.h"
#include "watchpane/focus/window_titles.h"

namespace watchpane::focus {

namespace {

// The application is in front: its identifier, and its very process where one is known (two
// processes of one identifier are two applications to the person).
bool frontmostIs(platform::Platform& platform, const platform::RunningApplication& app) {
  auto front = platform.workspace.frontmostApplication();
  if (!front || !front->bundleIdentifier || front->bundleIdentifier != app.bundleIdentifier) return false;
  return app.processIdentifier < 1 || front->processIdentifier == app.processIdentifier;
}

// Every running application with the identifier, in the workspace's order.
std::vector<platform::RunningApplication> runningAppsWith(platform::Platform& platform, const std::string& bundle) {
  std::vector<platform::RunningApplication> apps;
  for (auto& app : platform.workspace.runningApplications()) {
    if (app.bundleIdentifier && *app.bundleIdentifier == bundle) apps.push_back(std::move(app));
  }
  return apps;
}

// Where the window system lists no windows: the first application whose accessibility tree has
// a window of that title.
std::optional<platform::RunningApplication> appWithAccessibleWindowTitled(
    platform::Platform& platform, const std::vector<platform::RunningApplication>& apps, const std::string& title) {
  for (const auto& app : apps) {
    platform::Node application = applicationNode(platform, app.processIdentifier);
    if (!application) continue;
    for (const auto& window : appWindows(platform, application)) {
      if (titleNames(titleOf(platform, window), title)) return app;
    }
  }
  return std::nullopt;
}

// Closes an open menu of the target and raises the window it was driven in.
void tidyTarget(platform::Platform& platform, const std::string& targetBundle, const std::string& targetWindowTitle) {
  auto target = findRunningApp(platform, targetBundle);
  if (!target) return;
  closeOpenMenu(platform, target->processIdentifier);
  if (!targetWindowTitle.empty()) raiseWindowTitled(platform, target->processIdentifier, targetWindowTitle);
}

// The window in front is the recorded one, as far as its title can be told.
bool recordedWindowInFront(platform::Platform& platform, const std::string& windowTitle) {
  if (windowTitle.empty()) return true;
  const std::string title = frontWindowTitle(platform, platform.workspace.frontmostApplication());
  // A title that cannot be read (no accessibility trust, no window list) says nothing.
  return title.empty() || titleNames(title, windowTitle);
}

bool bringPersonBack(platform::Platform& platform, const std::string& bundle, const std::string& windowTitle) {
  const std::vector<platform::RunningApplication> apps = runningAppsWith(platform, bundle);
  if (apps.empty()) return false;

  // The recorded window may be any process's with the identifier (two gedit --standalone, two
  // xterms, browser profiles): the one that has it is the person's application.
  const std::optional<platform::DesktopWindow> recorded =
      windowTitled(platform.workspace.windows(), apps, windowTitle);
  platform::RunningApplication app = apps.front();
  if (recorded) {
    for (const auto& candidate : apps) {
      if (windowOf(*recorded, candidate)) app = candidate;
    }
  } else if (apps.size() > 1 && !windowTitle.empty()) {
    if (auto titled = appWithAccessibleWindowTitled(platform, apps, windowTitle)) app = *titled;
  }

  if (!frontmostIs(platform, app)) {
    bringAppForward(platform, app);
    // Once the application is in front the remaining polls follow without waiting.
    for (int poll = 0; poll < kActivationPolls; ++poll) {
      if (!frontmostIs(platform, app)) runLoopFor(platform, kPollWaitSec);
    }
  }
  if (!windowTitle.empty()) {
    if (recorded) {
      platform.workspace.activateWindow(recorded->id);
    } else {
      raiseWindowTitled(platform, app.processIdentifier, windowTitle);
    }
    runLoopFor(platform, kRaiseSettleSec);
    // A window manager may take a moment longer to bring the window itself up; an application
    // that never came to the front is not waited on again.
    for (int poll = 0; poll < kTitlePolls && frontmostIs(platform, app) && !recordedWindowInFront(platform, windowTitle);
         ++poll) {
      runLoopFor(platform, kPollWaitSec);
    }
  }
  // Another window in front, of whatever application, is no restore.
  return frontmostIs(platform, app) && recordedWindowInFront(platform, windowTitle);
}

}  // namespace

bool errorFlagFrom(const std::optional<std::string>& argument) { return argument && *argument == "1"; }

RestoreOutcome restoreFocus(platform::Platform& platform, const std::string& snapshotJson, bool errorFlag) {
  // The argument is text: ill-formed UTF-8 reads as U+FFFD, as the desktop decodes arguments, so
  // one stray byte in a title does not void the whole record.
  std::string text = common::fromScalars(common::toScalars(snapshotJson));
  common::JsonObject snapshot = common::parseJsonObject(text).value_or(common::emptyObject());
  std::string bundle = common::stringMember(snapshot, "bundle").value_or("");
  std::string windowTitle = common::stringMember(snapshot, "window_title").value_or("");
  std::string targetBundle = common::stringMember(snapshot, "target_bundle").value_or("");
  std::string targetWindowTitle = common::stringMember(snapshot, "target_window_title").value_or("");

  // A display that goes away meanwhile: nothing was given back, and the result says so.
  auto [lostLine, lostStatus] = restoreLostDisplayOutcome(snapshotJson, errorFlag);
  platform.output.setOutcomeIfDisplayLost(std::move(lostLine), lostStatus);

  if (errorFlag && !targetBundle.empty()) tidyTarget(platform, targetBundle, targetWindowTitle);

  RestoreOutcome outcome;
  outcome.bundleNamed = !bundle.empty();
  if (outcome.bundleNamed) outcome.result.restored = bringPersonBack(platform, bundle, windowTitle);

  // A fresh reading: the person may have changed the front application meanwhile.
  const std::optional<platform::RunningApplication> front = platform.workspace.frontmostApplication();
  if (front) outcome.result.frontmost = front->bundleIdentifier.value_or("");
  outcome.result.windowTitle = frontWindowTitle(platform, front);
  outcome.result.hadError = errorFlag;
  return outcome;
}

std::pair<std::string, int> restoreLostDisplayOutcome(const std::string& snapshotJson, bool errorFlag) {
  const std::string text = common::fromScalars(common::toScalars(snapshotJson));
  const common::JsonObject snapshot = common::parseJsonObject(text).value_or(common::emptyObject());
  RestoreResult lost;
  lost.hadError = errorFlag;
  return {restoreResultLine(lost), common::stringMember(snapshot, "bundle").value_or("").empty() ? 0 : 1};
}

std::string restoreResultLine(const RestoreResult& result) {
  common::JsonObject object = common::emptyObject();
  object["frontmost"] = result.frontmost;
  object["had_error"] = result.hadError;
  object["restored"] = result.restored;
  object["window_title"] = result.windowTitle;
  return common::writeJson(object, common::KeyOrder::Sorted) + "\n";
}

int restoreExitStatus(const RestoreOutcome& outcome) {
  return outcome.bundleNamed && !outcome.result.restored ? 1 : 0;
}

}  // namespace watchpane::focus

namespace watchpane {

int runRestore(platform::Platform& platform, const std::string& snapshotJson,
               const std::optional<std::string>& errorFlag) {
  focus::RestoreOutcome outcome =
      focus::restoreFocus(platform, snapshotJson, focus::errorFlagFrom(errorFlag));
  platform.output.print(focus::restoreResultLine(outcome.result));
  return focus::restoreExitStatus(outcome);
}

}  // namespace watchpane
