#include "watchpane/core/doctor_input_source.h"

namespace watchpane {

bool noPersonInput(const platform::SessionFacts& session) {
  return session.inputSignal == "none" || (session.type == "wayland" && session.inputSignal.empty());
}

DoctorCheck noPersonInputCheck(DoctorCheck check, const platform::SessionFacts& session) {
  check.status = CheckStatus::Fail;
  if (session.type == "wayland") {
    check.detail += "; nothing tells of the person's input: the kernel's devices cannot be read and the compositor "
                    "offers no idle signal";
    check.fix = "give the user read access to /dev/input/event* (the input group on most systems)";
  } else {
    check.detail += "; nothing tells of the person's input: the X server has neither XInput2 nor the "
                    "MIT-SCREEN-SAVER idle time";
    check.fix = "use an X server with XInput 2.2 (Xorg, Xwayland and Xvfb have it)";
  }
  check.detail += ", so the overlay ends at start-up with status 0 and no readiness line";
  return check;
}

}  // namespace watchpane
