#pragma once
// The hold: pauses the run when the person touches the machine, counts down once they have gone
// quiet, and writes the resume.
#include <cstdint>
#include <string>

#include "common/json.h"
#include "platform/geometry.h"

namespace watchpane {

struct OverlayState;

inline constexpr double kHumanInputFresh = 0.16;
inline constexpr double kSettleFloorSec = 0.15;
inline constexpr double kDefaultSettleSec = 0.55;
inline constexpr double kCountdownFloorSec = 1;
inline constexpr double kDefaultCountdownSec = 5;
// Keeps every figure a whole number that a double holds exactly and an int64 can take.
inline constexpr double kCountdownCeilingSec = 1e15;
inline constexpr double kFigureMarginSec = 1e-9;
inline constexpr double kResumeDeadlineSec = 15;
// How long after a resume first reached the file a controller's write that puts this hold's
// pause back is taken for one that raced it (read before, written after) rather than for the
// controller's decision. A controller's read, merge and write takes milliseconds; the margin
// covers a busy machine and a dozen ticks of writing it again. The pause needs no such moment:
// a write without the hold's mark is put right for as long as the hold lasts.
inline constexpr double kRacingWriteSec = 1.0;
// The key of the overlay's own in its hold writes: the wall time of the hold's first pause. A
// controller that keeps the keys it does not know keeps it, and its "active" then counts.
inline constexpr const char* kHoldMarkKey = "human_hold_at";

inline constexpr const char* kHoldingBadge = "\u23F8";
inline constexpr const char* kHoldingLabel = "Holding\u2026";

struct HoldInputs {
  double now = 0;     // wall time of the tick
  double nowAbs = 0;  // absolute time of the tick
  bool waiting = false;
  std::string askId;
  platform::Rect visibleFrame;  // of the overlay screen, where the hold pill goes
};

// The countdown length of the file: at least 1 s, at most kCountdownCeilingSec.
double countdownSeconds(const common::JsonObject& stateDict);
// The figure shown after quiet seconds of quiet beyond the settle time s; at least 1.
int64_t countdownFigure(double cd, double quietBeyondSettle);

// One hold step of the tick; may rewrite stateDict (and the file) in place.
void holdStep(OverlayState& overlay, common::JsonObject& stateDict, const HoldInputs& in);

// Between two ticks of a hold: the file as it is now, and the hold's pause written into it again
// when a write of the controller's has taken it out (made from what it read before the pause:
// neither a take-back of this hold nor a decision the next tick acts on). A controller that reads,
// works and writes a thousand times a second undoes a pause written once a tick nearly every
// time; answered within moments, the pause reaches it. True when it wrote.
bool reassertPause(OverlayState& overlay);

}  // namespace watchpane
