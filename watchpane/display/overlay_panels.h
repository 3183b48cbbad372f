#pragma once
// The overlay's panels and their views: glow, status pill, hold pill (the pointer panel is
// built by pointer_view).
#include <memory>
#include <string>

#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/panel.h"
#include "platform/view.h"
#include "watchpane/display/mark_file_reader.h"

namespace watchpane::display {

struct DisplayState;
class ScopedGlowView;
class PointerView;

struct OverlayPanels {
  std::shared_ptr<platform::Panel> glowPanel;
  std::shared_ptr<platform::Panel> statusPanel;
  std::shared_ptr<platform::Panel> holdPanel;
  std::shared_ptr<platform::Panel> pointerPanel;

  std::shared_ptr<ScopedGlowView> glowView;
  std::shared_ptr<platform::View> statusView;
  std::shared_ptr<platform::Label> statusBadge;
  std::shared_ptr<platform::Label> stepLabel;
  std::shared_ptr<platform::View> holdView;
  std::shared_ptr<platform::Label> holdBadge;
  std::shared_ptr<platform::Label> holdLabel;
  std::shared_ptr<PointerView> pointerView;
  MarkFileReader markFile;  // where the pointer goes, as the ticks read it

  platform::Color activeFillColor;
  platform::Color pausedFillColor;
  platform::Size statusSize;  // the size recorded at creation
  platform::Size holdSize;
};

// What every overlay panel gets right after it is created: click-through, its shadow, and
// alpha 0 in the invisible test mode.
void applySharedPanelSettings(platform::Panel& panel, bool hasShadow, bool testInvisible);

void buildOverlayPanels(DisplayState& overlay);
// The screen rectangles are the tick's own reading of the overlay screen.
void fitGlowToScreen(DisplayState& overlay, platform::Rect screenFrame);
// Sizes and places the status pill; returns its size (W, H).
platform::Size layoutStatusPill(DisplayState& overlay, bool promptShown, bool biometric, platform::Rect screenFrame,
                                platform::Rect visibleFrame);
void placeStepLabel(DisplayState& overlay, double pillWidth, bool closeShown);
void applyStatusLook(DisplayState& overlay, bool paused);
void placeHoldPill(DisplayState& overlay, platform::Rect visibleFrame);
// What the hold decided, shown: the pill with its badge and label, placed and on top; or gone.
void showHoldPill(DisplayState& overlay, platform::Rect visibleFrame, const std::string& badge,
                  const std::string& label);
void hideHoldPill(DisplayState& overlay);

}  // namespace watchpane::display
