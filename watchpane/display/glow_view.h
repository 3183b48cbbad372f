#pragma once
// The breathing glow along the screen's edges.
#include "platform/color.h"
#include "platform/view.h"

namespace watchpane::display {

class ScopedGlowView : public platform::View {
 public:
  ScopedGlowView(platform::Rect frame, platform::Color accentColor);

  double phase = 0;
  bool paused = false;

  void drawRect(platform::DrawContext& ctx, platform::Rect dirtyRect) override;

 private:
  platform::Color accentColor_;
};

}  // namespace watchpane::display
