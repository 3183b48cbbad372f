#include "platform/panel.h"

namespace platform {

HandlerExit dispatchMouseEvent(Panel& panel, const AppEvent& event) {
  if (event.kind != AppEvent::Kind::LeftMouseDown) return std::nullopt;
  if (panel.clickThrough() || !panel.isShown()) return std::nullopt;
  View* content = panel.contentView();
  if (content == nullptr) return std::nullopt;
  View* target = content->hitTest(event.locationInWindow);
  if (target == nullptr) return std::nullopt;
  MouseEvent mouse{event.locationInWindow, event.origin};
  // The overlay never becomes the active application: only views that take clicks act on one.
  if (!target->takesClicks()) return std::nullopt;
  auto keepAlive = target->shared_from_this();
  return target->mouseDown(mouse);
}

}  // namespace platform
