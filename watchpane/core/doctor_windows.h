#pragma once
// doctor's line on a Wayland session's windows: whether snapshot, restore and rowpeek can tell
// the application in front and bring windows back there.
#include "platform/diagnostics.h"
#include "watchpane/core/doctor.h"

namespace watchpane {

DoctorCheck waylandWindowsCheck(const platform::SessionFacts& session, const platform::AccessibilityBusFacts& bus);

}  // namespace watchpane
