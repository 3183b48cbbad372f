#pragma once
// The overlay loop: a tick that brings everything up to date, then a short wait for events,
// until a tick or an event handler asks for an exit.
#include <optional>

namespace watchpane {

struct OverlayState;

inline constexpr double kTickInterval = 0.08;
// While a hold runs, the wait is cut into slices of this length, each followed by a look at the
// state file (a stat, a read when it changed) that puts the pause back if a controller's write
// took it out; the shorter one after a slice that had to. A controller that writes from an older
// reading sees the pause only when it lands between its rename and its next read, a moment of a
// few microseconds in each of its cycles: the more often it is put back, the sooner it is seen.
// The shorter slice varies at random between its two bounds, so that the pause does not land at
// the same moment of such a controller's cycle (its work, where it is undone) time after time.
inline constexpr double kHoldWatchSliceSec = 0.005;
inline constexpr double kContestedHoldSliceMinSec = 0.0003;
inline constexpr double kContestedHoldSliceMaxSec = 0.0017;
inline constexpr double kGlowPhaseStep = 0.26;

enum class TickWait {
  RunLoop,     // serve the tap, timers and drawing; clicks stay queued
  PumpEvents,  // a button can be clicked: fetch and dispatch events
};

struct TickResult {
  std::optional<int> exitStatus;  // set when the run ends in this tick
  TickWait wait = TickWait::RunLoop;
};

TickResult runTick(OverlayState& overlay);
// Waits one tick interval; the exit status a button handler asked for, if any.
std::optional<int> waitAfterTick(OverlayState& overlay, TickWait wait);
// Tick and wait until either ends the run; the exit status.
int runOverlayLoop(OverlayState& overlay);

}  // namespace watchpane
