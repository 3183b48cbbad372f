#include "watchpane/focus/focus_restore.h"

#include "common/json.h"
#include "common/text.h"
#include "watchpane/core/process_state.h"
#include "watchpane/focus/element_access.h"
#include "watchpane/focus/focus_modes.h"
#include "watchpane/focus/restore_requests.h"

namespace watchpane::focus {

namespace {

bool frontmostIs(platform::Platform& platform, const std::string& bundle) {
  auto front = platform.workspace.frontmostApplication();
  return front && front->bundleIdentifier && *front->bundleIdentifier == bundle;
}

// Closes an open menu of the target and raises the window it was driven in.
void tidyTarget(platform::Platform& platform, const std::string& targetBundle, const std::string& targetWindowTitle) {
  auto target = findRunningApp(platform, targetBundle);
  if (!target) return;
  closeOpenMenu(platform, target->processIdentifier);
  if (!targetWindowTitle.empty()) raiseWindowTitled(platform, target->processIdentifier, targetWindowTitle);
}

bool bringPersonBack(platform::Platform& platform, const std::string& bundle, const std::string& windowTitle) {
  auto app = findRunningApp(platform, bundle);
  if (!app) return false;

  if (!frontmostIs(platform, bundle)) {
    bringAppForward(platform, *app);
    // Once the application is in front the remaining polls follow without waiting.
    for (int poll = 0; poll < kActivationPolls; ++poll) {
      if (!frontmostIs(platform, bundle)) runLoopFor(platform, kPollWaitSec);
    }
  }
  if (!windowTitle.empty()) {
    raiseWindowTitled(platform, app->processIdentifier, windowTitle);
    runLoopFor(platform, kRaiseSettleSec);
  }
  return frontmostIs(platform, bundle);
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
  RestoreResult lost;
  lost.hadError = errorFlag;
  platform.output.setOutcomeIfDisplayLost(restoreResultLine(lost), bundle.empty() ? 0 : 1);

  if (errorFlag && !targetBundle.empty()) tidyTarget(platform, targetBundle, targetWindowTitle);

  RestoreOutcome outcome;
  outcome.bundleNamed = !bundle.empty();
  if (outcome.bundleNamed) outcome.result.restored = bringPersonBack(platform, bundle, windowTitle);

  // A fresh reading: the person may have changed the front application meanwhile.
  pid_t frontPid = 0;
  if (auto front = platform.workspace.frontmostApplication()) {
    outcome.result.frontmost = front->bundleIdentifier.value_or("");
    frontPid = front->processIdentifier;
  }
  outcome.result.windowTitle = mainWindowTitle(platform, frontPid);
  outcome.result.hadError = errorFlag;
  return outcome;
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

int runRestore(ProcessState& process, const std::string& snapshotJson, const std::optional<std::string>& errorFlag) {
  focus::RestoreOutcome outcome =
      focus::restoreFocus(process.platform, snapshotJson, focus::errorFlagFrom(errorFlag));
  process.platform.output.print(focus::restoreResultLine(outcome.result));
  return focus::restoreExitStatus(outcome);
}

}  // namespace watchpane
