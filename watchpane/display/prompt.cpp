#include "watchpane/display/prompt.h"

#include "platform/drawing.h"
#include "watchpane/display/display_state.h"
#include "watchpane/display/one_line.h"
#include "watchpane/display/person_button.h"

namespace watchpane::display {

namespace {

constexpr double kPromptPillWidth = 480;
constexpr double kStatusPillWidth = 520;
const char* const kRefusalText = "Only your own click counts";

std::shared_ptr<platform::Label> makePromptLabel() {
  auto label = platform::Label::labelWithString("");
  label->setFont(platform::Font::systemFont(13.5, platform::FontWeight::Semibold));
  label->setTextColor(platform::Color::white());
  label->setAlignment(platform::TextAlignment::Center);
  label->setTruncatesLastVisibleLine(true);
  return label;
}

platform::Label& promptLabel(DisplayState& overlay) {
  if (!overlay.prompt.promptLabel) overlay.prompt.promptLabel = makePromptLabel();
  return *overlay.prompt.promptLabel;
}

void removePromptButtons(PromptState& prompt) {
  for (auto& button : prompt.promptButtons) button->removeFromSuperview();
  prompt.promptButtons.clear();
}

void setStatusDetailsHidden(DisplayState& overlay, bool hidden) {
  if (overlay.panels.stepLabel) overlay.panels.stepLabel->setHidden(hidden);
  if (overlay.panels.statusBadge) overlay.panels.statusBadge->setHidden(hidden);
}

void setStatusPanelClickThrough(DisplayState& overlay, bool through) {
  if (overlay.panels.statusPanel) overlay.panels.statusPanel->setClickThrough(through);
}

void addToStatusView(DisplayState& overlay, const std::shared_ptr<platform::View>& view) {
  if (overlay.panels.statusView) overlay.panels.statusView->addSubview(view);
}

}  // namespace

void preparePrompt(DisplayState& overlay) {
  overlay.prompt = PromptState{};
  overlay.prompt.promptLabel = makePromptLabel();
}

void showPrompt(DisplayState& overlay, const common::JsonObject& ask, const std::string& askId) {
  PromptState& prompt = overlay.prompt;
  prompt.currentAskId = askId;
  prompt.biometricAsk = common::stringMember(ask, "mode") == "biometric";
  removePromptButtons(prompt);

  platform::Label& label = promptLabel(overlay);
  if (prompt.biometricAsk) {
    label.setStringValue(oneLine(common::stringMember(ask, "prompt").value_or("Touch ID required to continue")));
    label.setFrame({16, 14, 448, 20});
    addToStatusView(overlay, prompt.promptLabel);
    setStatusDetailsHidden(overlay, true);
    // The confirmation happens elsewhere: clicks on the pill go to the window below.
    setStatusPanelClickThrough(overlay, true);
    return;
  }

  const double m = (kPromptPillWidth - 60) / 2;
  const std::string yes = oneLine(common::stringMember(ask, "yes").value_or("Submit"));
  const std::string back = oneLine(common::stringMember(ask, "back").value_or("Cancel"));
  auto first = std::make_shared<PersonButton>(overlay.person, yes, "yes", true, platform::Rect{20, 12, m, 32});
  auto second = std::make_shared<PersonButton>(overlay.person, back, "back", false, platform::Rect{m + 40, 12, m, 32});
  prompt.promptButtons = {first, second};
  for (auto& button : prompt.promptButtons) {
    button->said = [&overlay, askId](const std::string& answer) -> platform::HandlerExit {
      if (overlay.answers.answered) overlay.answers.answered(askId, answer);
      return std::nullopt;
    };
    button->refused = [&overlay] { promptLabel(overlay).setStringValue(kRefusalText); };
    addToStatusView(overlay, button);
  }

  label.setStringValue(oneLine(common::stringMember(ask, "prompt").value_or("")));
  label.setFrame({16, 56, 448, 22});
  addToStatusView(overlay, prompt.promptLabel);
  setStatusDetailsHidden(overlay, true);
  setStatusPanelClickThrough(overlay, false);
}

void clearPrompt(DisplayState& overlay) {
  PromptState& prompt = overlay.prompt;
  prompt.currentAskId.clear();
  prompt.biometricAsk = false;
  removePromptButtons(prompt);
  if (prompt.promptLabel) prompt.promptLabel->removeFromSuperview();
  setStatusDetailsHidden(overlay, false);
  setStatusPanelClickThrough(overlay, true);
}

void updateCloseButton(DisplayState& overlay, bool shown, const common::JsonObject& stateDict) {
  PromptState& prompt = overlay.prompt;
  if (shown) {
    if (!prompt.closeButton) {
      prompt.closeButton = std::make_shared<PersonButton>(overlay.person, "Close", "close", true,
                                                          platform::Rect{kStatusPillWidth - 68, 6, 60, 26});
      addToStatusView(overlay, prompt.closeButton);
    }
    const double pillWidth = overlay.panels.statusView ? overlay.panels.statusView->bounds().width : kStatusPillWidth;
    prompt.closeButton->setFrame({pillWidth - 68, 6, 60, 26});
    // Bound to this tick's state, so a press hands back what the waiting tick read.
    if (!prompt.closeBoundDict || *prompt.closeBoundDict != stateDict) {
      prompt.closeBoundDict = std::make_shared<const common::JsonObject>(stateDict);
      prompt.closeButton->said = [&answers = overlay.answers,
                                  dict = prompt.closeBoundDict](const std::string&) -> platform::HandlerExit {
        if (!answers.closed) return std::nullopt;
        return answers.closed(*dict);
      };
    }
    setStatusPanelClickThrough(overlay, false);
    return;
  }

  if (prompt.closeButton) {
    prompt.closeButton->removeFromSuperview();
    prompt.closeButton.reset();
    prompt.closeBoundDict.reset();
  }
  if (!prompt.currentAskId.empty()) return;  // the prompt decides the mouse handling
  setStatusPanelClickThrough(overlay, true);
}

}  // namespace watchpane::display
