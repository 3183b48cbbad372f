#pragma once
// State of the overlay mode, set up at its start and kept for the life of the process.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/application.h"
#include "watchpane/core/process_state.h"
#include "watchpane/core/state_file_reader.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/display/prompt.h"

namespace watchpane {

struct HoldState {
  bool holding = false;
  double holdStartedAt = 0;
  int64_t lastTouchSeq = 0;
  int64_t countdownShown = -99;
};

struct OverlayState {
  explicit OverlayState(ProcessState& p) : process(p) {}

  platform::Platform& platform() const { return process.platform; }

  ProcessState& process;
  std::string statePath;
  int32_t controllerPid = 0;
  bool testInvisible = false;
  double maxSilenceSec = 15;
  std::shared_ptr<platform::Screen> overlayScreen;
  display::OverlayPanels panels;
  display::PromptState prompt;
  std::string lastAnsweredAskId;
  HoldState hold;
  StateFileReader stateFile;
  double glowPhase = 0;
};

}  // namespace watchpane
