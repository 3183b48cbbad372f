#pragma once
// The two clocks that end a run: the automatic stop deadline and the controller's silence.
#include <optional>

#include "common/json.h"

namespace watchpane {

struct OverlayState;

// Past auto_stop_at (and no hold running): records the stop in the file; the exit status 0.
std::optional<int> autoStopCheck(OverlayState& overlay, common::JsonObject& stateDict, double now);
// The file unmodified, or once seen and then unreadable, for longer than maxSilenceSec (no hold,
// not waiting): the exit status 0. Runs after the tick's read of the file and uses its stamp.
std::optional<int> silenceCheck(OverlayState& overlay, double now, bool waiting);

}  // namespace watchpane
