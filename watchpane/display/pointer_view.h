#pragma once
// The marker of the agent's last pointer action.
#include <optional>
#include <string_view>

#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/view.h"

namespace watchpane::display {

struct DisplayState;

class PointerView : public platform::View {
 public:
  PointerView(platform::Rect frame, platform::Color accentColor);
  void drawRect(platform::DrawContext& ctx, platform::Rect dirtyRect) override;

 private:
  platform::Color accentColor_;
};

// The point a mark file's text names (top-left origin), or nothing.
std::optional<platform::Point> parseMarkFile(std::string_view text);

void buildPointerPanel(DisplayState& overlay);
// screenFrame: the tick's reading of the overlay screen.
void placePointer(DisplayState& overlay, platform::Rect screenFrame);

}  // namespace watchpane::display
