#pragma once
// The person prompt (a question with two buttons, or a biometric notice) and the close button.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/view.h"

namespace watchpane::display {

struct DisplayState;
class PersonButton;

// Where the person's answers go: the prompt hands them to its caller, which writes them out.
struct PromptAnswers {
  // An accepted click on a question's button: the ask's id and the button's answer ("yes",
  // "back"). Run for every accepted click; the caller answers each id once.
  std::function<void(const std::string& askId, const std::string& answer)> answered;
  // An accepted click on Close, with the state the tick that last showed it read; the exit
  // status it returns ends the process.
  std::function<platform::HandlerExit(const common::JsonObject& stateDict)> closed;
};

struct PromptState {
  std::string currentAskId;
  bool biometricAsk = false;
  std::vector<std::shared_ptr<PersonButton>> promptButtons;
  std::shared_ptr<platform::Label> promptLabel;
  std::shared_ptr<PersonButton> closeButton;
  // The StateDict the close button hands back: a tick with the same values leaves the binding
  // as it is instead of copying the controller's whole file into it again.
  std::shared_ptr<const common::JsonObject> closeBoundDict;
};

void preparePrompt(DisplayState& overlay);
void showPrompt(DisplayState& overlay, const common::JsonObject& ask, const std::string& askId);
void clearPrompt(DisplayState& overlay);
// Shows or removes the close button; a press hands stateDict, this tick's state, to
// overlay.answers.closed.
void updateCloseButton(DisplayState& overlay, bool shown, const common::JsonObject& stateDict);

}  // namespace watchpane::display
