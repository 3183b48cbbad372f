#pragma once
// Buttons that accept only the person's own clicks.
#include <functional>
#include <string>

#include "platform/geometry.h"
#include "platform/view.h"
#include "watchpane/input/person_input.h"

namespace watchpane::display {

// How long a person takes to aim at what is on screen: a click this soon after another program
// changed the button's surface was aimed at something else.
inline constexpr double kAimSec = 0.3;

class PersonButton : public platform::View {
 public:
  // person: what judges the click, and where an accepted one is recorded.
  PersonButton(input::PersonInput& person, std::string title, std::string answer, bool strong, platform::Rect frame);

  const std::string& title() const { return title_; }
  bool strong() const { return strong_; }
  const std::string& answer() const { return answer_; }

  // Run with answer for an accepted click; the exit status it returns ends the process.
  std::function<platform::HandlerExit(const std::string& answer)> said;
  // Run for a refused click.
  std::function<void()> refused;

  void drawRect(platform::DrawContext& ctx, platform::Rect dirtyRect) override;
  platform::HandlerExit mouseDown(const platform::MouseEvent& event) override;
  bool takesClicks() const override;

 private:
  input::PersonInput& person_;
  std::string title_;
  bool strong_;
  std::string answer_;
};

}  // namespace watchpane::display
