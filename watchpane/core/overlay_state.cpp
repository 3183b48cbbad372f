#include "watchpane/core/overlay_state.h"

#include "watchpane/core/state_file.h"

namespace watchpane {

OverlayState::OverlayState(ProcessState& p) : process(p), display(p, p.accentColor, p.markFilePath) {
  display.answers.answered = [this](const std::string& askId, const std::string& answer) {
    reportAnswer(*this, askId, answer);
  };
  display.answers.closed = [this](const common::JsonObject& stateDict) {
    return platform::HandlerExit{closeByPerson(platform().files, stateDict, statePath)};
  };
}

}  // namespace watchpane
