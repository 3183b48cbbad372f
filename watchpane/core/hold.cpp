#include "watchpane/core/hold.h"

#include <algorithm>
#include <cmath>

#include "watchpane/core/overlay_state.h"
#include "watchpane/core/state_file.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/input/human_input_monitor.h"

namespace watchpane {

namespace {

double pauseDeadline(double cd) { return std::max(cd + 10, 15.0); }

void hideHoldPill(OverlayState& overlay) {
  if (overlay.panels.holdPanel) overlay.panels.holdPanel->orderOut();
}

void showHoldPill(OverlayState& overlay, platform::Rect visibleFrame, const std::string& badge,
                  const std::string& label) {
  if (overlay.panels.holdBadge) overlay.panels.holdBadge->setStringValue(badge);
  if (overlay.panels.holdLabel) overlay.panels.holdLabel->setStringValue(label);
  display::placeHoldPill(overlay, visibleFrame);
}

void writePause(OverlayState& overlay, common::JsonObject& stateDict, double now, double cd,
                common::JsonValue countdown) {
  stateDict["state"] = "paused";
  stateDict["paused_by"] = "human_hold";
  stateDict["countdown_remaining"] = std::move(countdown);
  stateDict["auto_stop_at"] = now + pauseDeadline(cd);
  writeStateFile(overlay.platform().files, stateDict, overlay.statePath);
}

void writeResume(OverlayState& overlay, common::JsonObject& stateDict, double now) {
  stateDict["state"] = "active";
  stateDict.erase("paused_by");
  stateDict["countdown_remaining"] = 0;
  stateDict["resumed_after_hold"] = true;
  stateDict["auto_stop_at"] = now + kResumeDeadlineSec;
  writeStateFile(overlay.platform().files, stateDict, overlay.statePath);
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
    if (idle < kHumanInputFresh) {
      start = true;
      startAt = in.nowAbs - idle;
    } else if (!hold.holding) {
      hideHoldPill(overlay);
      return;
    }
  }

  if (start) {
    hold.holdStartedAt = startAt;
    // Renewed during "Holding…": the file already says so.
    if (!(hold.holding && hold.countdownShown == -1)) {
      hold.holding = true;
      hold.countdownShown = -1;
      writePause(overlay, stateDict, in.now, cd, nullptr);
    }
  }

  // The controller took the run back.
  if (common::stringMember(stateDict, "state") == "active" &&
      common::stringMember(stateDict, "paused_by") != "human_hold") {
    hold.holding = false;
    hold.countdownShown = -99;
    hideHoldPill(overlay);
    return;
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
      writePause(overlay, stateDict, in.now, cd, n);
    }
    return;
  }
  hold.holding = false;
  hold.countdownShown = 0;
  hideHoldPill(overlay);
  writeResume(overlay, stateDict, in.now);
}

}  // namespace watchpane
