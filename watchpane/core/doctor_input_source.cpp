#include "watchpane/core/doctor_input_source.h"

namespace watchpane {

std::optional<DoctorCheck> xNoPersonInputCheck(const platform::SessionFacts& session,
                                               const platform::DisplayFacts& display) {
  if (session.type == "wayland" || !display.reachable || session.inputSignal != "none") return std::nullopt;
  return DoctorCheck{"person_input", "person's input", CheckStatus::Fail,
                     "nothing tells of the person's input: the X server has neither XInput2 nor the MIT-SCREEN-SAVER "
                     "idle time, so the overlay ends at start-up with status 0 and no readiness line",
                     "use an X server with XInput 2.2 (Xorg, Xwayland and Xvfb have it)"};
}

}  // namespace watchpane
