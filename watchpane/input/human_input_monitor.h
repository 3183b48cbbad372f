#pragma once
// Tells the person's own input from synthetic input and times it.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/events.h"
#include "platform/input.h"
#include "watchpane/input/move_window.h"

namespace watchpane {
struct ProcessState;
}

namespace watchpane::input {

// Carried in the source user-data field of every event this program posts; rejected by every
// consumer of real input.
inline constexpr int64_t syntheticEventMarker = 0x5750'4D41'524B'0001;  // "WPMARK" 1

// Mouse moved, left/right/other dragged, scroll, key down, left/right/other mouse down.
inline constexpr std::array<uint32_t, 9> humanEventTypes = {5, 6, 7, 27, 22, 10, 1, 3, 25};

inline constexpr double kStartupGraceSec = 0.18;
inline constexpr double kMoveThresholdPoints = 2.5;
inline constexpr double kClickEchoSec = 0.45;
inline constexpr double noHumanInputSeconds = 999;

struct HumanInputMonitor {
  double monitorStartedAt = 0;
  double lastHumanInputAt = 0;
  std::shared_ptr<platform::EventTap> eventTap;
  std::shared_ptr<platform::RunLoopSource> runLoopSource;
  bool tapInstalled = false;
  // The person's recent pointer moves, which the jitter threshold is applied to as a whole.
  MoveWindow recentMoves;
};

// OR of 1 << type for each type below 64; larger types add nothing.
uint64_t eventMask(std::span<const uint32_t> types);
// The tap's mask: eventMask of humanEventTypes.
uint64_t humanEventMask();

void installHumanInputTap(ProcessState& process);
void onTappedEvent(ProcessState& process, uint32_t type, const platform::InputEvent& event);
double secondsSinceHumanInput(ProcessState& process);

}  // namespace watchpane::input
