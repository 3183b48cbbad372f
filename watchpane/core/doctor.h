#pragma once
// `watchpane doctor`: checks the desktop the programs would run on, one line per check with what
// to do when it falls short, and whether everything the overlay and rowpeek need is there.
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/platform.h"

namespace watchpane {

enum class CheckStatus {
  Ok,
  Note,     // works, in a weaker way that the person may want to change
  Fail,     // something the overlay or rowpeek needs is missing
  Skipped,  // could not be looked at (no display)
};

struct DoctorCheck {
  std::string name;    // snake case, the JSON name
  std::string title;   // as shown in the text
  CheckStatus status = CheckStatus::Ok;
  std::string detail;  // what was found
  std::string fix;     // what to do; empty when nothing is to be done
};

// The checks in their order: display, input extensions, input provenance, window manager,
// compositor, accessibility, scale factor.
std::vector<DoctorCheck> checkDesktop(platform::Diagnostics& diagnostics);

// True when no check failed or was skipped.
bool desktopReady(const std::vector<DoctorCheck>& checks);

// One line per check: "STATUS  title: detail." and, when there is one, " Fix: what to do."
std::string doctorText(const std::vector<DoctorCheck>& checks);
// One compact JSON object with sorted keys and a line feed:
// {"checks":[{"detail":..,"fix":..,"name":..,"status":..},..],"ready":BOOL}; "fix" only when set.
std::string doctorJson(const std::vector<DoctorCheck>& checks);

// The mode: `options` are the arguments after "doctor" (none, or "--json"). Exit 0 when the
// desktop is ready, 1 when not; 1 with nothing printed for any other options.
int runDoctor(platform::Platform& platform, const std::vector<std::string>& options);

}  // namespace watchpane
