#include "platform/panel.h"

namespace platform {

HandlerExit dispatchMouseEvent(Panel& panel, const AppEvent& event) {
  if (event.kind != AppEvent::Kind::LeftMouseDown) return std::nullopt;
  if (panel.ignoresMouseEvents() || !panel.isVisible()) return std::nullopt;
  View* content = panel.contentView();
  if (content == nullptr) return std::nullopt;
  View* target = content->hitTest(event.locationInWindow);
  if (target == nullptr) return std::nullopt;
  MouseEvent mouse{event.locationInWindow, event.origin};
  // The panel never activates the application: only views that take the first click act on it.
  if (!target->acceptsFirstMouse(&mouse)) return std::nullopt;
  auto keepAlive = target->shared_from_this();
  return target->mouseDown(mouse);
}

}  // namespace platform
