#include "watchpane/core/hold.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "watchpane/core/overlay_state.h"
#include "watchpane/core/state_file.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/input/human_input_monitor.h"

namespace watchpane {

namespace {

double pauseDeadline(double cd) { return std::max(cd + 10, 15.0); }

void hideHoldPill(OverlayState& overlay) { display::hideHoldPill(overlay.display); }

void showHoldPill(OverlayState& overlay, platform::Rect visibleFrame, const std::string& badge,
                  const std::string& label) {
  display::showHoldPill(overlay.display, visibleFrame, badge, label);
}

// A decisive write's first arrival in the file starts the moment in which writes that raced it
// are undone.
void noteLanding(DecisiveWrite& write, bool ok, double nowAbs) {
  if (ok && !write.landed) write = DecisiveWrite{true, nowAbs};
}

// Not yet in the file, or so recently there that a controller's write may still have been made
// from what it read before.
bool mayBeRacing(const DecisiveWrite& write, double nowAbs) {
  return !write.landed || nowAbs - write.landedAt < kRacingWriteSec;
}

// The figure the file was last told: null while "Holding…".
common::JsonValue shownFigure(const HoldState& hold) {
  return hold.countdownShown >= 1 ? common::JsonValue(hold.countdownShown) : common::JsonValue(nullptr);
}

void writePause(OverlayState& overlay, common::JsonObject& stateDict, const HoldInputs& in, double cd,
                common::JsonValue countdown) {
  HoldState& hold = overlay.hold;
  stateDict["state"] = "paused";
  stateDict["paused_by"] = "human_hold";
  stateDict["countdown_remaining"] = std::move(countdown);
  stateDict["auto_stop_at"] = in.now + pauseDeadline(cd);
  stateDict[kHoldMarkKey] = hold.holdMark;
  noteLanding(hold.pause, writeStateFile(overlay.platform().files, stateDict, overlay.statePath), in.nowAbs);
}

void writeResume(OverlayState& overlay, common::JsonObject& stateDict, const HoldInputs& in) {
  stateDict["state"] = "active";
  stateDict.erase("paused_by");
  stateDict["countdown_remaining"] = 0;
  stateDict["resumed_after_hold"] = true;
  stateDict["auto_stop_at"] = in.now + kResumeDeadlineSec;
  noteLanding(overlay.hold.resume, writeStateFile(overlay.platform().files, stateDict, overlay.statePath),
              in.nowAbs);
}

bool carriesHoldMark(const HoldState& hold, const common::JsonObject& stateDict) {
  return common::numberMember(stateDict, kHoldMarkKey) == hold.holdMark;
}

// The controller read this hold's pause (it kept the mark) and took the run back.
bool takenBack(const HoldState& hold, const common::JsonObject& stateDict) {
  return common::stringMember(stateDict, "state") == "active" &&
         common::stringMember(stateDict, "paused_by") != "human_hold" && carriesHoldMark(hold, stateDict);
}

// After this hold's resume, the file holding its pause again is a write that raced the resume
// (or the resume never got there): the resume is written again.
void resumeAgainIfLost(OverlayState& overlay, common::JsonObject& stateDict, const HoldInputs& in) {
  const HoldState& hold = overlay.hold;
  if (hold.countdownShown != 0 || !mayBeRacing(hold.resume, in.nowAbs)) return;
  if (common::stringMember(stateDict, "state") != "paused" ||
      common::stringMember(stateDict, "paused_by") != "human_hold" || !carriesHoldMark(hold, stateDict)) {
    return;
  }
  writeResume(overlay, stateDict, in);
}

void drop(HoldState& hold, OverlayState& overlay) {
  // The file keeps whatever pause it holds until the controller changes it.
  hold.holding = false;
  hideHoldPill(overlay);
}

}  // namespace

double countdownSeconds(const common::JsonObject& stateDict) {
  double cd = common::numberMember(stateDict, "hold_countdown_sec").value_or(kDefaultCountdownSec);
  if (!(cd >= kCountdownFloorSec)) cd = kCountdownFloorSec;
  return std::min(cd, kCountdownCeilingSec);
}

int64_t countdownFigure(double cd, double quietBeyondSettle) {
  double figure = std::ceil(cd - quietBeyondSettle - kFigureMarginSec);
  // cd is capped, so the figure is within range; these keep the cast defined whatever comes in.
  if (!(figure >= 1)) figure = 1;
  if (figure > kCountdownCeilingSec) figure = kCountdownCeilingSec;
  return static_cast<int64_t>(figure);
}

void holdStep(OverlayState& overlay, common::JsonObject& stateDict, const HoldInputs& in) {
  HoldState& hold = overlay.hold;
  const double settle = common::numberMember(stateDict, "idle_settle_sec").value_or(kDefaultSettleSec);
  const double cd = countdownSeconds(stateDict);
  const int64_t seq = common::integerMember(stateDict, "simulated_touch_seq").value_or(0);
  const bool eligible = in.askId.empty() && !in.waiting;

  const double previousStepAt = hold.lastStepAt;
  hold.lastStepAt = in.nowAbs;
  // The person's input is fresh, or came after the previous step: a tick that ran late (a busy
  // machine, a large state file) still sees it.
  auto isNew = [&](double idle) {
    return idle < kHumanInputFresh || (idle < input::noHumanInputSeconds && idle < in.nowAbs - previousStepAt);
  };

  double idle = 0;
  bool start = false;
  double startAt = 0;
  if (seq > hold.lastTouchSeq) {
    hold.lastTouchSeq = seq;
    idle = input::secondsSinceHumanInput(overlay.process);
    if (!eligible) return drop(hold, overlay);
    start = true;
    startAt = in.nowAbs;
  } else {
    idle = input::secondsSinceHumanInput(overlay.process);
    if (!eligible) return drop(hold, overlay);
    if (isNew(idle)) {
      start = true;
      startAt = in.nowAbs - idle;
    } else if (!hold.holding) {
      hideHoldPill(overlay);
      resumeAgainIfLost(overlay, stateDict, in);
      return;
    }
  }

  // A touch made after the hold's own, on a tick that also finds the controller has taken that
  // hold back: the controller decided without knowing of it, so it is a new hold with a mark of
  // its own, never a renewal that the take-back then cancels.
  if (start && hold.holding && startAt > hold.holdStartedAt && takenBack(hold, stateDict)) hold.holding = false;

  bool pauseWritten = false;
  if (start) {
    hold.holdStartedAt = startAt;
    // Renewed during "Holding…": the file already says so.
    if (!(hold.holding && hold.countdownShown == -1)) {
      if (!hold.holding) {
        hold.holdMark = in.now;
        hold.pause = {};
        hold.resume = {};
      }
      hold.holding = true;
      hold.countdownShown = -1;
      writePause(overlay, stateDict, in, cd, nullptr);
      pauseWritten = true;
    }
  }
  if (!pauseWritten) {
    const std::optional<std::string> state = common::stringMember(stateDict, "state");
    const bool pausedByHold = common::stringMember(stateDict, "paused_by") == "human_hold";
    if (takenBack(hold, stateDict)) {
      hold.holding = false;
      hold.countdownShown = -99;
      hideHoldPill(overlay);
      return;
    }
    // A pause that has not reached the file (the write failed), or a file that no longer holds
    // it: a controller's write made from what it read before the pause, however late and however
    // often it lands, gets the pause again for as long as the hold lasts.
    if (!hold.pause.landed || state != "paused" || !pausedByHold) {
      writePause(overlay, stateDict, in, cd, shownFigure(hold));
    }
  }

  const double s = std::max(settle, kSettleFloorSec);
  const double elapsed = std::max(in.nowAbs - hold.holdStartedAt, 0.0);
  const double quiet = std::min(idle, elapsed);

  if (quiet < s) {
    showHoldPill(overlay, in.visibleFrame, kHoldingBadge, kHoldingLabel);
    return;
  }
  if (quiet - s < cd) {
    const int64_t n = countdownFigure(cd, quiet - s);
    const std::string figure = std::to_string(n);
    showHoldPill(overlay, in.visibleFrame, figure, "Resuming in " + figure + "s");
    if (n != hold.countdownShown) {
      hold.countdownShown = n;
      writePause(overlay, stateDict, in, cd, n);
    }
    return;
  }
  hold.holding = false;
  hold.countdownShown = 0;
  hideHoldPill(overlay);
  writeResume(overlay, stateDict, in);
}

bool reassertPause(OverlayState& overlay) {
  HoldState& hold = overlay.hold;
  if (!hold.holding) return false;
  platform::Platform& p = overlay.platform();
  const double nowAbs = p.clock.absoluteTime();
  common::JsonObject stateDict = overlay.stateFile.read(p.files, overlay.statePath, nowAbs);
  const std::optional<std::string> state = common::stringMember(stateDict, "state");
  // What the next tick decides on: the end of the run, the person asked or waited for, the
  // controller taking this hold back; and the pause in place needs nothing.
  if (state == "done" || common::boolMember(stateDict, "waiting_user").value_or(false)) return false;
  if (state == "paused") {
    const common::JsonObject* ask = common::objectMember(stateDict, "ask");
    if (ask != nullptr && !common::stringMember(*ask, "id").value_or("").empty()) return false;
    if (common::stringMember(stateDict, "paused_by") == "human_hold") return false;
  }
  if (takenBack(hold, stateDict)) return false;
  HoldInputs in;
  in.now = p.clock.wallTime();
  in.nowAbs = nowAbs;
  writePause(overlay, stateDict, in, countdownSeconds(stateDict), shownFigure(hold));
  return true;
}

}  // namespace watchpane
