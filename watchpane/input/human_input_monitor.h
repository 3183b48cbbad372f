#pragma once
// Tells the person's own input from synthetic input and times it.
#include <cstdint>
#include <memory>

#include "platform/events.h"
#include "platform/input.h"
#include "watchpane/input/move_window.h"

namespace watchpane::input {

struct PersonInput;

// The kinds of input that tell of the person's hands: pointer moves, drags, the wheel, key
// presses and button presses. Releases and modifiers alone do not. Tampering with the person's
// devices is watched too: it pauses like the person's input.
inline constexpr platform::InputKinds humanInputKinds = {
    platform::InputKind::PointerMoved, platform::InputKind::LeftDragged,    platform::InputKind::RightDragged,
    platform::InputKind::OtherDragged, platform::InputKind::Scrolled,       platform::InputKind::KeyDown,
    platform::InputKind::LeftDown,     platform::InputKind::RightDown,      platform::InputKind::OtherDown,
    platform::InputKind::DevicesTampered};

inline constexpr double kStartupGraceSec = 0.18;
inline constexpr double kMoveThresholdPoints = 2.5;
// A pointer drifting this far in one direction within kDriftWindowSec is a hand: 10 points a
// second pauses within half a second, a resting hand's jitter cancels out.
inline constexpr double kDriftThresholdPoints = 5.0;
inline constexpr double kDriftWindowSec = 1.0;
inline constexpr double kClickEchoSec = 0.45;
inline constexpr double noHumanInputSeconds = 999;

struct HumanInputMonitor {
  double monitorStartedAt = 0;
  double lastHumanInputAt = 0;
  std::shared_ptr<platform::InputWatch> inputWatch;
  bool tapInstalled = false;  // the desktop reports input events to us
  // The person's recent pointer moves, which the jitter threshold is applied to as a whole:
  // over a tenth of a second for a hand at work, and over a second for a slow drift.
  MoveWindow recentMoves{0.1, 0.01};
  MoveWindow driftMoves{kDriftWindowSec, 0.05};
};

void installHumanInputTap(PersonInput& person);
void onTappedEvent(PersonInput& person, const platform::InputEvent& event);
double secondsSinceHumanInput(PersonInput& person);

}  // namespace watchpane::input
