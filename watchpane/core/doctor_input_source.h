#pragma once
// doctor's word on an X session where nothing tells of the person's input (neither XInput2 nor
// the screen saver's idle time): the overlay then ends at start-up without its readiness line,
// and the check names why. A Wayland session's like case is its input provenance check.
#include <optional>

#include "platform/diagnostics.h"
#include "watchpane/core/doctor.h"

namespace watchpane {

// The failing check when the X session has no signal of the person's input at all.
std::optional<DoctorCheck> xNoPersonInputCheck(const platform::SessionFacts& session,
                                               const platform::DisplayFacts& display);

}  // namespace watchpane
