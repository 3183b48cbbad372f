#include "watchpane/input/person_input.h"

namespace watchpane::input {

PersonInput::PersonInput(platform::Platform& p)
    : platform(p),
      monitor{.monitorStartedAt = p.clock.absoluteTime(),
              .lastHumanInputAt = 0,
              .inputWatch = nullptr,
              .tapInstalled = false,
              .recentMoves = {0.1, 0.01},
              .driftMoves = {kDriftWindowSec, 0.05}},
      remoteControl{},
      personClick{} {}

}  // namespace watchpane::input
