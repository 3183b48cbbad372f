#include "watchpane/display/person_button.h"

#include <utility>

#include "common/trace.h"
#include "platform/drawing.h"
#include "platform/panel.h"
#include "watchpane/input/remote_control.h"

namespace watchpane::display {

using platform::Color;

PersonButton::PersonButton(input::PersonInput& person, std::string title, std::string answer, bool strong,
                           platform::Rect frame)
    : platform::View(frame),
      person_(person),
      title_(std::move(title)),
      strong_(strong),
      answer_(std::move(answer)) {}

void PersonButton::drawRect(platform::DrawContext& ctx, platform::Rect) {
  const platform::Rect b = bounds();
  platform::Path path = platform::Path::roundedRect(b.insetBy(1, 1), 8, 8);
  ctx.fill(path, strong_ ? Color::systemOrange() : Color::calibratedWhite(1, 0.14));
  path.setLineWidth(1);
  ctx.stroke(path, Color::white().withAlphaComponent(0.7));

  platform::TextStyle style;
  style.font = platform::Font::systemFont(12, platform::FontWeight::Semibold);
  style.color = strong_ ? Color::black() : Color::white();
  style.alignment = platform::TextAlignment::Center;
  // One line from the box's top; a title too long for it ends in an ellipsis.
  style.drawsFromTop = true;
  style.truncatesTail = true;
  ctx.drawText(title_, {4, (b.height - 16) / 2, b.width - 8, 16}, style);
}

platform::HandlerExit PersonButton::mouseDown(const platform::MouseEvent& event) {
  // Only the person's own clicks count: from a device of the machine, or relayed from a remote
  // desktop by a recognised relay. Our own synthetic events and other posters are refused, and
  // so is a click with no input event behind it.
  bool accepted = event.origin && input::isPersonsInput(person_.platform.remoteRelays, person_.remoteControl,
                                                              *event.origin, "click");

  // Another program moved, hid or restacked the button's surface a moment ago: the person
  // aimed at what was there before, not at the button now under the pointer.
  if (accepted) {
    const platform::Panel* panel = window();
    const double changedAt = panel != nullptr ? panel->changedByOthersAt() : 0;
    if (changedAt > 0 && person_.platform.clock.absoluteTime() - changedAt < kAimSec) {
      common::trace("input", "click refused: its surface was changed by another program " +
                                 std::to_string(person_.platform.clock.absoluteTime() - changedAt) + " s before");
      accepted = false;
    }
  }

  if (accepted) {
    person_.personClick.lastPersonClickPoint = event.locationInWindow;
    person_.personClick.lastPersonClickAt = person_.platform.clock.absoluteTime();
    // Copies: an action may rebind the button's actions while it runs.
    if (auto action = said) {
      const std::string answer = answer_;
      return action(answer);
    }
    return std::nullopt;
  }
  if (auto action = refused) action();
  return std::nullopt;
}

bool PersonButton::takesClicks() const { return true; }

}  // namespace watchpane::display
