#pragma once
// The person prompt (a question with two buttons, or a biometric notice) and the close button.
#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/view.h"

namespace watchpane {
struct OverlayState;
}

namespace watchpane::display {

class PersonButton;

struct PromptState {
  std::string currentAskId;
  bool biometricAsk = false;
  std::vector<std::shared_ptr<PersonButton>> promptButtons;
  std::shared_ptr<platform::Label> promptLabel;
  std::shared_ptr<PersonButton> closeButton;
  // The StateDict the close button writes back, and the path: a tick with the same values leaves
  // the binding as it is instead of copying the controller's whole file into it again.
  std::shared_ptr<const common::JsonObject> closeBoundDict;
  std::string closeBoundPath;
};

void preparePrompt(OverlayState& overlay);
void showPrompt(OverlayState& overlay, const common::JsonObject& ask, const std::string& askId);
void clearPrompt(OverlayState& overlay);
void updateCloseButton(OverlayState& overlay, bool shown, const std::string& statePath,
                       const common::JsonObject& stateDict);

}  // namespace watchpane::display
