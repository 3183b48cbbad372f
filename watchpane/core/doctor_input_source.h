#pragma once
// doctor's word on a session where nothing tells of the person's input: the overlay then ends
// at start-up without its readiness line, and the check names why.
#include "platform/diagnostics.h"
#include "watchpane/core/doctor.h"

namespace watchpane {

// True when neither a tap nor an idle signal exists in the session.
bool noPersonInput(const platform::SessionFacts& session);

// The session check `check` (its detail already saying which session) turned into a failure
// that names the cause.
DoctorCheck noPersonInputCheck(DoctorCheck check, const platform::SessionFacts& session);

}  // namespace watchpane
