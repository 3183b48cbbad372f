#pragma once
// Giving the desktop back to the person: tidy the target when the run failed, bring the
// person's application and window to the front, and say whether that worked.
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace watchpane::focus {

inline constexpr int kActivationPolls = 20;
inline constexpr double kPollWaitSec = 0.08;
inline constexpr double kRaiseSettleSec = 0.06;
// Polls, after the raise, for the recorded window to show in front.
inline constexpr int kTitlePolls = 10;

struct RestoreResult {
  std::string frontmost;
  bool hadError = false;
  bool restored = false;
  std::string windowTitle;
};

// Only the exact text "1" sets the error flag.
bool errorFlagFrom(const std::optional<std::string>& argument);

// Runs the restore steps for the snapshot text (anything but a JSON object reads as empty).
// bundleNamed tells whether the snapshot named the person's application.
struct RestoreOutcome {
  RestoreResult result;
  bool bundleNamed = false;
};
RestoreOutcome restoreFocus(platform::Platform& platform, const std::string& snapshotJson, bool errorFlag);

// Compact JSON with sorted keys and one line feed.
std::string restoreResultLine(const RestoreResult& result);
// The line and exit status of a restore whose display goes away before it is done: nothing was
// given back (status 1 when the record names an application).
std::pair<std::string, int> restoreLostDisplayOutcome(const std::string& snapshotJson, bool errorFlag);

// 1 when the person's application was named and is not in front at the end, else 0.
int restoreExitStatus(const RestoreOutcome& outcome);

}  // namespace watchpane::focus
