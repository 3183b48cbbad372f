#include "watchpane/display/overlay_panels.h"

#include "display_fixture.h"
#include "watchpane/display/glow_view.h"
#include "watchpane/display/pointer_view.h"

namespace {

using display_test::expectColorNear;
using display_test::OverlayFixture;
using platform::Color;
using platform::Font;
using platform::FontWeight;
using platform::Rect;
using platform::Size;
using platform::TextAlignment;
namespace display = watchpane::display;

class PanelCreation : public OverlayFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(PanelCreation, FourPanelsInOrderClickThroughAndInvisibleOnlyInTheTestMode) {
  const bool invisible = GetParam();
  build(invisible);

  const auto& panels = desk.application.panels;
  ASSERT_EQ(panels.size(), 4u);
  struct Expected {
    const char* name;
    Rect frame;
    bool shadow;
  } expected[] = {
      {"glow", {0, 0, 1440, 900}, false},
      // Centred on the screen, 10 points below the visible frame's top (875).
      {"status", {460, 827, 520, 38}, true},
      // 20 points in from the visible frame's right and bottom edges.
      {"hold", {1248, 20, 172, 44}, true},
      {"pointer", {0, 0, 70, 70}, true},
  };
  for (size_t i = 0; i < panels.size(); ++i) {
    const auto& panel = panels[i];
    EXPECT_EQ(panel->name(), expected[i].name);
    EXPECT_EQ(panel->frame(), expected[i].frame) << expected[i].name;
    EXPECT_EQ(panel->hasShadow(), expected[i].shadow) << expected[i].name;
    // Clicks reach the windows below; nothing is seen in the invisible test mode.
    EXPECT_TRUE(panel->clickThrough()) << expected[i].name;
    EXPECT_EQ(panel->alpha(), invisible ? 0.0 : 1.0) << expected[i].name;
  }
  // Nothing shows before it is transparent in the invisible mode: no flash on screen.
  const auto& log = desk.application.log;
  std::vector<std::string> shown;
  for (const std::string& line : log) {
    if (line.ends_with(" showOnTop")) shown.push_back(line);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"panel0 showOnTop", "panel1 showOnTop"}));
  if (invisible) {
    for (const char* panel : {"panel0", "panel1"}) {
      const auto alpha = std::find(log.begin(), log.end(), std::string(panel) + " setAlpha 0");
      EXPECT_LT(alpha, std::find(log.begin(), log.end(), std::string(panel) + " showOnTop")) << panel;
    }
  }
  // Only the glow and the status pill are up after the build.
  EXPECT_TRUE(panels[0]->isShown());
  EXPECT_TRUE(panels[1]->isShown());
  EXPECT_FALSE(panels[2]->isShown());
  EXPECT_FALSE(panels[3]->isShown());

  EXPECT_EQ(panels[0]->contentView(), overlay.panels.glowView.get());
  EXPECT_EQ(panels[1]->contentView(), overlay.panels.statusView.get());
  EXPECT_EQ(panels[2]->contentView(), overlay.panels.holdView.get());
  EXPECT_EQ(panels[3]->contentView(), overlay.panels.pointerView.get());
  EXPECT_EQ(overlay.panels.glowView->frame(), (Rect{0, 0, 1440, 900}));
  EXPECT_EQ(overlay.panels.pointerView->frame(), (Rect{0, 0, 70, 70}));
}

INSTANTIATE_TEST_SUITE_P(Visibility, PanelCreation, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "TestInvisible" : "Visible"; });

TEST_F(OverlayFixture, StatusPillSubviewsCarryTheirFramesFontsAndLayers) {
  build();
  const auto& p = overlay.panels;
  EXPECT_EQ(p.statusView->frame(), (Rect{0, 0, 520, 38}));
  EXPECT_TRUE(p.statusView->hasBox());
  EXPECT_EQ(p.statusView->box().cornerRadius, 13);
  EXPECT_EQ(p.statusView->box().borderWidth, 1.4);
  ASSERT_EQ(p.statusView->subviews().size(), 2u);
  EXPECT_EQ(p.statusView->subviews()[0], p.statusBadge);
  EXPECT_EQ(p.statusView->subviews()[1], p.stepLabel);

  EXPECT_EQ(p.statusBadge->stringValue(), "K");
  EXPECT_EQ(p.statusBadge->frame(), (Rect{8, 7, 24, 24}));
  EXPECT_EQ(p.statusBadge->style().font, Font::systemFont(13, FontWeight::Heavy));
  EXPECT_EQ(p.statusBadge->style().color, Color::white());
  EXPECT_EQ(p.statusBadge->style().alignment, TextAlignment::Center);
  EXPECT_EQ(p.statusBadge->box().cornerRadius, 12);
  EXPECT_EQ(p.statusBadge->box().fill, process.accentColor);

  EXPECT_EQ(p.stepLabel->stringValue(), "");
  EXPECT_EQ(p.stepLabel->frame(), (Rect{40, 9, 468, 20}));
  EXPECT_EQ(p.stepLabel->style().font, Font::monospacedDigitSystemFont(12.5, FontWeight::Semibold));
  EXPECT_EQ(p.stepLabel->style().color, Color::white());
  EXPECT_TRUE(p.stepLabel->style().truncatesTail);

  expectColorNear(p.activeFillColor, Color::calibrated(0.05, 0.11, 0.12, 0.94));
  expectColorNear(p.pausedFillColor, Color::calibrated(0.22, 0.11, 0.03, 0.96));
}

TEST_F(OverlayFixture, HoldPillSubviewsCarryTheirFramesFontsAndLayers) {
  build();
  const auto& p = overlay.panels;
  EXPECT_EQ(p.holdView->frame(), (Rect{0, 0, 172, 44}));
  EXPECT_EQ(p.holdView->box().cornerRadius, 14);
  EXPECT_EQ(p.holdView->box().borderWidth, 1.5);
  EXPECT_EQ(p.holdView->box().fill, p.pausedFillColor);
  EXPECT_EQ(p.holdView->box().borderColor, Color::systemOrange().withAlphaComponent(0.9));
  ASSERT_EQ(p.holdView->subviews().size(), 2u);
  EXPECT_EQ(p.holdView->subviews()[0], p.holdBadge);
  EXPECT_EQ(p.holdView->subviews()[1], p.holdLabel);

  EXPECT_EQ(p.holdBadge->stringValue(), "5");
  EXPECT_EQ(p.holdBadge->frame(), (Rect{8, 8, 28, 28}));
  EXPECT_EQ(p.holdBadge->style().font, Font::monospacedDigitSystemFont(15, FontWeight::Heavy));
  EXPECT_EQ(p.holdBadge->style().color, Color::black());
  EXPECT_EQ(p.holdBadge->style().alignment, TextAlignment::Center);
  EXPECT_EQ(p.holdBadge->box().fill, Color::systemOrange());
  EXPECT_EQ(p.holdBadge->box().cornerRadius, 14);

  EXPECT_EQ(p.holdLabel->stringValue(), "Resuming in 5s");
  EXPECT_EQ(p.holdLabel->frame(), (Rect{44, 12, 120, 20}));
  EXPECT_EQ(p.holdLabel->style().font, Font::monospacedDigitSystemFont(12, FontWeight::Semibold));
  EXPECT_EQ(p.holdLabel->style().color, Color::white());
  EXPECT_EQ(p.holdLabel->style().alignment, TextAlignment::Natural);
  EXPECT_TRUE(p.holdLabel->style().truncatesTail);
}

TEST_F(OverlayFixture, NoPanelsWithoutAScreen) {
  display::buildOverlayPanels(overlay);
  EXPECT_TRUE(desk.application.panels.empty());
  // The per-tick operations are harmless on an overlay that was never built.
  display::fitGlowToScreen(overlay, screen->frame());
  display::applyStatusLook(overlay, true);
  display::placeHoldPill(overlay, screen->visibleFrame());
  display::placeStepLabel(overlay, 520, true);
  EXPECT_EQ(layoutPill(false, false), (Size{520, 38}));
}

struct PillCase {
  const char* name;
  Rect frame;
  Rect visible;
  bool promptShown;
  bool biometric;
  Rect expected;
};

TEST_F(OverlayFixture, StatusPillHangsTenPointsBelowTheVisibleTopCentredOnTheWholeScreen) {
  build();
  const PillCase cases[] = {
      {"plain pill", {0, 0, 1440, 900}, {0, 0, 1440, 875}, false, false, {460, 827, 520, 38}},
      {"prompt pill", {0, 0, 1440, 900}, {0, 0, 1440, 875}, true, false, {480, 769, 480, 96}},
      {"biometric pill", {0, 0, 1440, 900}, {0, 0, 1440, 875}, true, true, {480, 817, 480, 48}},
      {"menu bar hidden", {0, 0, 1440, 900}, {0, 0, 1440, 900}, false, false, {460, 852, 520, 38}},
      {"dock on the left", {0, 0, 1440, 900}, {90, 0, 1350, 875}, true, false, {480, 769, 480, 96}},
      {"biometric flag without a prompt", {0, 0, 1440, 900}, {0, 0, 1440, 875}, false, true, {460, 827, 520, 38}},
  };
  for (const PillCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen->set(c.frame, c.visible);
    const Size size = layoutPill(c.promptShown, c.biometric);
    EXPECT_EQ(size, (Size{c.expected.width, c.expected.height}));
    EXPECT_EQ(overlay.panels.statusPanel->frame(), c.expected);
    EXPECT_EQ(overlay.panels.statusPanel->frame().maxY(), c.visible.maxY() - 10);
    EXPECT_EQ(overlay.panels.statusView->frame(), (Rect{0, 0, c.expected.width, c.expected.height}));
  }
  // Every placement redraws at once.
  EXPECT_EQ(fakePanel(overlay.panels.statusPanel).frameCount, 6);
}

TEST_F(OverlayFixture, HoldPillFollowsTheVisibleFrameAndComesFront) {
  build();
  struct Case {
    const char* name;
    Rect visible;
    Rect expected;
  } cases[] = {
      {"no dock", {0, 0, 1440, 875}, {1248, 20, 172, 44}},
      {"dock on the right", {0, 0, 1360, 875}, {1168, 20, 172, 44}},
      {"dock at the bottom", {0, 70, 1440, 805}, {1248, 90, 172, 44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen->set({0, 0, 1440, 900}, c.visible);
    display::placeHoldPill(overlay, screen->visibleFrame());
    EXPECT_EQ(overlay.panels.holdPanel->frame(), c.expected);
    EXPECT_TRUE(overlay.panels.holdPanel->isShown());
    // The status pill stays centred on the whole screen whatever the Dock does.
    layoutPill(false, false);
    EXPECT_EQ(overlay.panels.statusPanel->frame().midX(), 720);
  }
  EXPECT_EQ(fakePanel(overlay.panels.holdPanel).frameCount, 3);
}

TEST_F(OverlayFixture, GlowIsReframedOnlyWhenTheScreenChanges) {
  build();
  auto& glow = fakePanel(overlay.panels.glowPanel);
  display::fitGlowToScreen(overlay, screen->frame());
  EXPECT_EQ(glow.frameCount, 0);

  screen->set({0, 0, 2560, 1600}, {0, 0, 2560, 1575});
  display::fitGlowToScreen(overlay, screen->frame());
  EXPECT_EQ(glow.frame(), (Rect{0, 0, 2560, 1600}));
  EXPECT_EQ(glow.frameCount, 1);
  EXPECT_EQ(overlay.panels.glowView->frame(), (Rect{0, 0, 2560, 1600}));

  display::fitGlowToScreen(overlay, screen->frame());
  EXPECT_EQ(glow.frameCount, 1);
}

TEST_F(OverlayFixture, StepLabelLeavesRoomForTheCloseButton) {
  build();
  display::placeStepLabel(overlay, 520, false);
  EXPECT_EQ(overlay.panels.stepLabel->frame(), (Rect{40, 9, 468, 20}));
  display::placeStepLabel(overlay, 520, true);
  EXPECT_EQ(overlay.panels.stepLabel->frame(), (Rect{40, 9, 406, 20}));
}

TEST_F(OverlayFixture, PausedAndActiveLooksColourThePillAndBadge) {
  build();
  const auto& p = overlay.panels;
  display::applyStatusLook(overlay, true);
  EXPECT_EQ(p.statusView->box().fill, p.pausedFillColor);
  EXPECT_EQ(p.statusView->box().borderColor, Color::systemOrange().withAlphaComponent(0.9));
  EXPECT_EQ(p.statusBadge->box().fill, Color::systemOrange());

  // Nothing of the paused look carries over.
  display::applyStatusLook(overlay, false);
  EXPECT_EQ(p.statusView->box().fill, p.activeFillColor);
  expectColorNear(*p.statusView->box().borderColor, Color::calibrated(0, 0.62, 0.66, 0.85));
  EXPECT_EQ(p.statusBadge->box().fill, process.accentColor);
}

}  // namespace
