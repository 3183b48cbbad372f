#pragma once
// What the overlay shows, owned by the display part: the screen it stays on, its panels and the
// prompt, and the values handed down at start (the person's input, which the buttons judge
// clicks by, the accent colour, the mark file, the invisible test mode). Each tick tells it what
// to show; the person's answers go back through `answers` to whoever set them.
#include <memory>
#include <string>
#include <utility>

#include "platform/application.h"
#include "platform/color.h"
#include "platform/platform.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/display/prompt.h"
#include "watchpane/input/person_input.h"

namespace watchpane::display {

struct DisplayState {
  DisplayState(input::PersonInput& personInput, platform::Color accent, std::string markFile)
      : person(personInput), accentColor(accent), markFilePath(std::move(markFile)) {}

  platform::Platform& platform() const { return person.platform; }

  input::PersonInput& person;  // the process's, which outlives the display
  platform::Color accentColor;
  std::string markFilePath;
  bool testInvisible = false;
  std::shared_ptr<platform::Screen> overlayScreen;
  OverlayPanels panels;
  PromptState prompt;
  PromptAnswers answers;
};

}  // namespace watchpane::display
