#pragma once
// Tells the person's own input from synthetic input and times it.
#include <cstdint>
#include <memory>

#include "platform/events.h"
#include "platform/input.h"
#include "watchpane/input/move_window.h"

namespace watchpane {
struct ProcessState;
}

namespace watchpane::input {

// The kinds of input that tell of the person's hands: pointer moves, drags, the wheel, key
// presses and button presses. Releases and modifiers alone do not.
inline constexpr platform::InputKinds humanInputKinds = {
    platform::InputKind::PointerMoved, platform::InputKind::LeftDragged, platform::InputKind::RightDragged,
    platform::InputKind::OtherDragged, platform::InputKind::Scrolled,    platform::InputKind::KeyDown,
    platform::InputKind::LeftDown,     platform::InputKind::RightDown,   platform::InputKind::OtherDown};

inline constexpr double kStartupGraceSec = 0.18;
inline constexpr double kMoveThresholdPoints = 2.5;
inline constexpr double kClickEchoSec = 0.45;
inline constexpr double noHumanInputSeconds = 999;

struct HumanInputMonitor {
  double monitorStartedAt = 0;
  double lastHumanInputAt = 0;
  std::shared_ptr<platform::InputWatch> inputWatch;
  bool tapInstalled = false;  // the desktop reports input events to us
  // The person's recent pointer moves, which the jitter threshold is applied to as a whole.
  MoveWindow recentMoves;
};

void installHumanInputTap(ProcessState& process);
void onTappedEvent(ProcessState& process, const platform::InputEvent& event);
double secondsSinceHumanInput(ProcessState& process);

}  // namespace watchpane::input
