#pragma once
// State of the overlay mode, set up at its start and kept for the life of the process.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/application.h"
#include "watchpane/core/process_state.h"
#include "watchpane/core/state_file_reader.h"
#include "watchpane/display/display_state.h"

namespace watchpane {

// A write that changes who runs, the pause of a hold or its resume, and when it first reached
// the file. A resume undone by a controller's write made from what it read before it (a read,
// merge and write that raced ours) is written again until a moment after that; the pause, for
// as long as the hold lasts.
struct DecisiveWrite {
  bool landed = false;
  double landedAt = 0;  // absolute time
};

struct HoldState {
  bool holding = false;
  double holdStartedAt = 0;
  int64_t lastTouchSeq = 0;
  int64_t countdownShown = -99;
  // Absolute time of the previous hold step: input made since then is new, however late this
  // tick comes.
  double lastStepAt = 0;
  // human_hold_at of this hold's writes: the wall time of its first pause. A controller that
  // keeps it in what it writes has read the pause.
  double holdMark = 0;
  DecisiveWrite pause;
  DecisiveWrite resume;
};

// What the silence check remembers of a state file that can no longer be read.
struct SilenceState {
  bool fileSeen = false;                 // its modification date was read at least once
  std::optional<double> unreadableSince;  // wall time of the first check that could not read it
};

struct OverlayState {
  // The display gets the process's start-up values, and hands the person's answers back here:
  // an answer line for a question, the closed run written to the state file for Close.
  explicit OverlayState(ProcessState& p);
  OverlayState(const OverlayState&) = delete;
  OverlayState& operator=(const OverlayState&) = delete;

  platform::Platform& platform() const { return process.platform; }

  ProcessState& process;
  std::string statePath;
  int32_t controllerPid = 0;
  // The controller as one process, made on the first tick.
  std::unique_ptr<platform::ProcessWatch> controllerWatch;
  double maxSilenceSec = 15;
  // What the overlay shows (the screen, the panels, the prompt), owned by the display part.
  display::DisplayState display;
  std::string lastAnsweredAskId;
  // Every ask id answered in this run: an id comes back after another (A, B, A) and still gets
  // no second answer.
  std::unordered_set<std::string> answeredAskIds;
  HoldState hold;
  SilenceState silence;
  StateFileReader stateFile;
  double glowPhase = 0;
};

}  // namespace watchpane
