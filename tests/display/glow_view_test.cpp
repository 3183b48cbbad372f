#include "watchpane/display/glow_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace {

using platform::Color;
using platform::Path;
using platform::Rect;
using platform::fake::drawnBy;
using platform::fake::DrawOp;
using watchpane::display::ScopedGlowView;

constexpr Color kAccent = Color::calibrated(0, 0.62, 0.66, 1);

struct Ring {
  double inset, radius, alphaFactor, lineWidth;
};
constexpr Ring kRings[] = {{1.5, 11, 0.95, 3.2}, {4.5, 13, 0.46, 6}, {9, 15, 0.24, 10}, {15, 18, 0.11, 16}};

TEST(ScopedGlowView, DrawsTheRingsTheViewIsLargeEnoughFor) {
  struct Case {
    double width, height;
    size_t rings;
  } cases[] = {
      {30, 30, 2}, {39, 39, 3}, {51, 51, 4}, {23, 1000, 0}, {1000, 23, 0},
      {24, 24, 1}, {29, 29, 1}, {38, 1000, 2}, {50, 50, 3}, {1440, 900, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ScopedGlowView view({0, 0, c.width, c.height}, kAccent);
    view.phase = std::numbers::pi / 2;
    const std::vector<DrawOp> ops = drawnBy(view);
    ASSERT_EQ(ops.size(), c.rings);
    for (size_t i = 0; i < ops.size(); ++i) {
      const Ring& r = kRings[i];
      EXPECT_EQ(ops[i].kind, DrawOp::Kind::Stroke);
      Path expected = Path::roundedRect(Rect{0, 0, c.width, c.height}.insetBy(r.inset, r.inset), r.radius, r.radius);
      expected.setLineWidth(r.lineWidth);
      EXPECT_EQ(ops[i].path, expected);
    }
  }
}

TEST(ScopedGlowView, StrengthFollowsTheSineOfThePhase) {
  struct Case {
    const char* name;
    double phase;
    double strength;
  } cases[] = {
      {"start", 0, 0.78},
      {"full at pi/2", std::numbers::pi / 2, 1.0},
      {"faintest at 3pi/2", 3 * std::numbers::pi / 2, 0.56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedGlowView view({0, 0, 1440, 900}, kAccent);
    view.phase = c.phase;
    const auto ops = drawnBy(view);
    ASSERT_EQ(ops.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(ops[i].color.alpha, c.strength * kRings[i].alphaFactor, 1e-12);
      EXPECT_EQ(ops[i].color.withAlphaComponent(1), kAccent);
    }
  }
  // The figures a person would read off: 0.532, 0.258, 0.134, 0.062 at the faintest.
  ScopedGlowView faint({0, 0, 100, 100}, kAccent);
  faint.phase = 3 * std::numbers::pi / 2;
  const auto ops = drawnBy(faint);
  EXPECT_NEAR(ops[0].color.alpha, 0.532, 5e-4);
  EXPECT_NEAR(ops[1].color.alpha, 0.258, 5e-4);
  EXPECT_NEAR(ops[2].color.alpha, 0.134, 5e-4);
  EXPECT_NEAR(ops[3].color.alpha, 0.062, 5e-4);
}

TEST(ScopedGlowView, HugePhasesStayWithinTheBreathingRange) {
  for (double phase : {1e6, 123456789.26, 1e12, 1e15, -1e15}) {
    SCOPED_TRACE(phase);
    ScopedGlowView view({0, 0, 100, 100}, kAccent);
    view.phase = phase;
    const auto ops = drawnBy(view);
    ASSERT_EQ(ops.size(), 4u);
    const double s = ops[0].color.alpha / 0.95;
    EXPECT_GE(s, 0.56 - 1e-12);
    EXPECT_LE(s, 1.0 + 1e-12);
  }
}

TEST(ScopedGlowView, PausedUsesSystemOrangeWithTheSameGeometry) {
  ScopedGlowView view({0, 0, 800, 600}, kAccent);
  view.phase = 1.3;
  const auto active = drawnBy(view);
  view.paused = true;
  const auto paused = drawnBy(view);
  ASSERT_EQ(active.size(), 4u);
  ASSERT_EQ(paused.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(paused[i].path, active[i].path);
    EXPECT_EQ(paused[i].color, Color::systemOrange().withAlphaComponent(active[i].color.alpha));
  }
  // And back to the accent colour on the first redraw after the pause ends.
  view.paused = false;
  EXPECT_EQ(drawnBy(view)[0].color, active[0].color);
}

TEST(ScopedGlowView, StartsAtPhaseZeroActive) {
  ScopedGlowView view({0, 0, 10, 10}, kAccent);
  EXPECT_EQ(view.phase, 0);
  EXPECT_FALSE(view.paused);
}

}  // namespace
