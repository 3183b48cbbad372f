#pragma once
// `watchpane doctor`: says which session the programs would run in, checks what the overlay and
// rowpeek need there, one line per check with what to do when it falls short, and whether they
// have it all.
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

// The checks, and the facts they rest on for programs to read.
struct DoctorReport {
  std::vector<DoctorCheck> checks;
  std::string session;     // "x11", "wayland" or "none"
  std::string panels;      // "x11" (X windows), "layer_shell" or "none"
  std::string inputMode;   // "kernel", "x", "idle_signal" or "none"
  std::string idleSignal;  // with "idle_signal": which one
  double scale = 1;        // pixels per point the panels would be drawn at
};

// The version of doctorJson's object: raised when a member changes its meaning or goes away.
inline constexpr int kDoctorSchemaVersion = 1;

// X11: session, display, input extensions, input provenance, window manager, compositor,
// accessibility, scale factor. Wayland: session, display (the outputs), panels, input
// provenance, compositor, accessibility, scale factor, windows; nothing of X's own. Neither:
// the X11 list, what needs a display skipped.
DoctorReport checkDesktop(platform::Diagnostics& diagnostics);

// True when no check failed or was skipped.
bool desktopReady(const std::vector<DoctorCheck>& checks);

// One line per check: "STATUS  title: detail." and, when there is one, " Fix: what to do."
std::string doctorText(const DoctorReport& report);
// One compact JSON object with sorted keys and a line feed: the facts, "checks" as
// [{"detail":..,"fix":..,"name":..,"status":..},..] ("fix" only when set), "ready" and
// "schema_version".
std::string doctorJson(const DoctorReport& report);

// The mode: `options` are the arguments after "doctor" (none, or "--json"). Exit 0 when the
// desktop is ready, 1 when not; 1 with nothing printed for any other options.
int runDoctor(platform::Platform& platform, const std::vector<std::string>& options);

}  // namespace watchpane
