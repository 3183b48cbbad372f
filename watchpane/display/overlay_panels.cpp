#include "watchpane/display/overlay_panels.h"

#include "platform/drawing.h"
#include "watchpane/display/display_state.h"
#include "watchpane/display/glow_view.h"

namespace watchpane::display {

namespace {

using platform::Color;
using platform::Font;
using platform::FontWeight;
using platform::Rect;
using platform::Size;

constexpr Size kStatusPillSize{520, 38};
constexpr Size kPromptPillSize{480, 96};
constexpr Size kBiometricPillSize{480, 48};
constexpr Size kHoldPillSize{172, 44};
constexpr double kPillTopGap = 10;
constexpr double kHoldPillInset = 20;

std::shared_ptr<platform::Panel> createOverlayPanel(DisplayState& overlay, const std::string& name, Rect contentRect,
                                                    bool hasShadow) {
  auto panel = overlay.platform().application.createPanel(name, contentRect);
  if (panel) applySharedPanelSettings(*panel, hasShadow, overlay.testInvisible);
  return panel;
}

// The status pill hangs below the visible frame's top, centred on the whole screen.
Rect statusPillFrame(Rect screenFrame, Rect visibleFrame, Size size) {
  return {screenFrame.midX() - size.width / 2, visibleFrame.maxY() - size.height - kPillTopGap, size.width,
          size.height};
}

Rect holdPillFrame(Rect visibleFrame) {
  return {visibleFrame.maxX() - kHoldPillSize.width - kHoldPillInset, visibleFrame.minY() + kHoldPillInset,
          kHoldPillSize.width, kHoldPillSize.height};
}

std::shared_ptr<platform::Label> makeLabel(const std::string& text, Rect frame, Font font, Color textColor) {
  auto label = platform::Label::labelWithString(text);
  label->setFrame(frame);
  label->setFont(font);
  label->setTextColor(textColor);
  return label;
}

}  // namespace

void applySharedPanelSettings(platform::Panel& panel, bool hasShadow, bool testInvisible) {
  // Clicks go through to the windows below; only the status pill ever takes them (prompt).
  panel.setClickThrough(true);
  panel.setShadow(hasShadow);
  if (testInvisible) panel.setAlpha(0);
}

void buildOverlayPanels(DisplayState& overlay) {
  if (!overlay.overlayScreen) return;
  OverlayPanels& p = overlay.panels;
  const Color accent = overlay.accentColor;
  const Rect screenFrame = overlay.overlayScreen->frame();

  // 1. The glow over the whole screen.
  p.glowPanel = createOverlayPanel(overlay, "glow", screenFrame, false);
  p.glowView = std::make_shared<ScopedGlowView>(Rect{0, 0, screenFrame.width, screenFrame.height}, accent);
  if (p.glowPanel) {
    p.glowPanel->setContentView(p.glowView);
    p.glowPanel->showOnTop();
  }

  // 2. The status pill with its badge and step line.
  p.statusSize = kStatusPillSize;
  const Rect visibleFrame = overlay.overlayScreen->visibleFrame();
  p.statusPanel = createOverlayPanel(overlay, "status", statusPillFrame(screenFrame, visibleFrame, p.statusSize), true);
  p.statusView = std::make_shared<platform::View>(Rect{0, 0, p.statusSize.width, p.statusSize.height});
  p.statusView->setBoxCornerRadius(13);
  p.statusView->setBoxBorderWidth(1.4);
  p.activeFillColor = Color::calibrated(0.05, 0.11, 0.12, 0.94);
  p.pausedFillColor = Color::calibrated(0.22, 0.11, 0.03, 0.96);

  p.statusBadge = makeLabel("K", {8, 7, 24, 24}, Font::systemFont(13, FontWeight::Heavy), Color::white());
  p.statusBadge->setBoxFill(accent);
  p.statusBadge->setBoxCornerRadius(12);
  p.statusBadge->setAlignment(platform::TextAlignment::Center);

  p.stepLabel = makeLabel("", {40, 9, 468, 20}, Font::monospacedDigitSystemFont(12.5, FontWeight::Semibold),
                          Color::white());
  p.stepLabel->setTruncatesLastVisibleLine(true);

  p.statusView->addSubview(p.statusBadge);
  p.statusView->addSubview(p.stepLabel);
  if (p.statusPanel) {
    p.statusPanel->setContentView(p.statusView);
    p.statusPanel->showOnTop();
  }

  // 3. The hold pill, hidden until a hold shows it.
  p.holdSize = kHoldPillSize;
  p.holdPanel = createOverlayPanel(overlay, "hold", holdPillFrame(visibleFrame), true);
  p.holdView = std::make_shared<platform::View>(Rect{0, 0, p.holdSize.width, p.holdSize.height});
  p.holdView->setBoxCornerRadius(14);
  p.holdView->setBoxBorderWidth(1.5);
  p.holdView->setBoxFill(p.pausedFillColor);
  p.holdView->setBoxBorderColor(Color::systemOrange().withAlphaComponent(0.9));

  p.holdBadge = makeLabel("5", {8, 8, 28, 28}, Font::monospacedDigitSystemFont(15, FontWeight::Heavy),
                          Color::black());
  p.holdBadge->setBoxFill(Color::systemOrange());
  p.holdBadge->setBoxCornerRadius(14);
  p.holdBadge->setAlignment(platform::TextAlignment::Center);

  p.holdLabel = makeLabel("Resuming in 5s", {44, 12, 120, 20},
                          Font::monospacedDigitSystemFont(12, FontWeight::Semibold), Color::white());
  p.holdLabel->setTruncatesLastVisibleLine(true);

  p.holdView->addSubview(p.holdBadge);
  p.holdView->addSubview(p.holdLabel);
  if (p.holdPanel) p.holdPanel->setContentView(p.holdView);
}

void fitGlowToScreen(DisplayState& overlay, Rect screenFrame) {
  OverlayPanels& p = overlay.panels;
  if (!p.glowPanel) return;
  if (p.glowPanel->frame() == screenFrame) return;
  p.glowPanel->setFrame(screenFrame);
  if (p.glowView) p.glowView->setFrame({0, 0, screenFrame.width, screenFrame.height});
}

Size layoutStatusPill(DisplayState& overlay, bool promptShown, bool biometric, Rect screenFrame, Rect visibleFrame) {
  const Size size = !promptShown ? kStatusPillSize : (biometric ? kBiometricPillSize : kPromptPillSize);
  OverlayPanels& p = overlay.panels;
  if (p.statusPanel) p.statusPanel->setFrame(statusPillFrame(screenFrame, visibleFrame, size));
  if (p.statusView) p.statusView->setFrame({0, 0, size.width, size.height});
  return size;
}

void placeStepLabel(DisplayState& overlay, double pillWidth, bool closeShown) {
  if (!overlay.panels.stepLabel) return;
  // The close button takes the right end of the pill.
  const double width = closeShown ? pillWidth - 114 : pillWidth - 52;
  overlay.panels.stepLabel->setFrame({40, 9, width, 20});
}

void applyStatusLook(DisplayState& overlay, bool paused) {
  OverlayPanels& p = overlay.panels;
  const Color accent = overlay.accentColor;
  if (p.statusView) {
    p.statusView->setBoxFill(paused ? p.pausedFillColor : p.activeFillColor);
    p.statusView->setBoxBorderColor(paused ? Color::systemOrange().withAlphaComponent(0.9)
                                             : accent.withAlphaComponent(0.85));
  }
  if (p.statusBadge) p.statusBadge->setBoxFill(paused ? Color::systemOrange() : accent);
}

void placeHoldPill(DisplayState& overlay, Rect visibleFrame) {
  OverlayPanels& p = overlay.panels;
  if (!p.holdPanel) return;
  p.holdPanel->setFrame(holdPillFrame(visibleFrame));
  p.holdPanel->showOnTop();
}

void showHoldPill(DisplayState& overlay, Rect visibleFrame, const std::string& badge, const std::string& label) {
  OverlayPanels& p = overlay.panels;
  if (p.holdBadge) p.holdBadge->setStringValue(badge);
  if (p.holdLabel) p.holdLabel->setStringValue(label);
  placeHoldPill(overlay, visibleFrame);
}

void hideHoldPill(DisplayState& overlay) {
  if (overlay.panels.holdPanel) overlay.panels.holdPanel->hide();
}

}  // namespace watchpane::display
