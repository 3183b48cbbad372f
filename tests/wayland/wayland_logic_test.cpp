#include <cmath>
// The plain logic of the Wayland desktop: what the idle notices say about the last input, the
// outputs' order and coordinates, the stacking cut-out.
#include <gtest/gtest.h>

#include <vector>

#include "platform/wayland/cut_out.h"
#include "platform/wayland/idle_timeline.h"
#include "platform/wayland/wayland_screens.h"

namespace platform::wayland_impl {
namespace {

constexpr double kUnknown = 1.0e9;

TEST(IdleTimelineTest, NoticesGiveTheAgeOfTheLastInput) {
  struct Notice {
    char kind;  // 'i' idled, 'r' resumed
    double at;
  };
  struct Case {
    const char* name;
    std::vector<Notice> notices;
    double now;
    double want;
  };
  const std::vector<Case> cases = {
      {"nothing yet", {}, 50, kUnknown},
      // Idle one timeout after the notification was made: the input before it tells nothing.
      {"idle before any input", {{'i', 10.1}}, 50, kUnknown},
      {"input going on", {{'r', 20}}, 20.05, 0},
      {"input ended a timeout before the idle notice", {{'r', 20}, {'i', 20.6}}, 23, 2.5},
      {"the latest burst counts", {{'r', 20}, {'i', 20.6}, {'r', 30}, {'i', 30.1}}, 31, 1},
      {"a clock that stepped back never gives a negative age", {{'r', 20}, {'i', 20.6}}, 10, 0},
  };
  for (const Case& c : cases) {
    IdleTimeline t(0.1);
    for (const Notice& n : c.notices) {
      if (n.kind == 'i') t.idled(n.at);
      else t.resumed(n.at);
    }
    EXPECT_NEAR(t.secondsSinceInput(c.now, kUnknown), c.want, 1e-9) << c.name;
  }
}

TEST(WaylandScreensTest, LayoutAndDesktopCoordinatesRoundTripRelativeToTheFirstOutput) {
  const LayoutRect first{1920, 0, 1440, 900};  // the first output need not be at the origin
  struct Case {
    LayoutRect layout;
    Rect desktop;
  };
  const std::vector<Case> cases = {
      {{1920, 0, 1440, 900}, {0, 0, 1440, 900}},
      {{1920 + 460, 10, 520, 38}, {460, 852, 520, 38}},   // the status pill
      {{0, 0, 1920, 1080}, {-1920, -180, 1920, 1080}},    // an output to the left, taller
      {{1920 + 1248, 836, 172, 44}, {1248, 20, 172, 44}},  // the hold pill
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toDesktop(c.layout, first), c.desktop);
    EXPECT_EQ(toLayout(c.desktop, first), c.layout);
  }
}

TEST(WaylandScreensTest, AFrameFromOutsideIsHeldWithinWhatPixelsTake) {
  const LayoutRect first{0, 0, 1440, 900};
  // A mark file's far-off point (9e18,5), its opposite, and numbers that are none.
  for (const Rect& far : {Rect{9e18, 5, 60, 60}, Rect{-9e18, -9e18, 9e18, 9e18}, Rect{1e300, std::nan(""), -5, 60}}) {
    const LayoutRect l = toLayout(far, first);
    for (long v : {l.x, l.y, l.width, l.height}) {
      // Scaled by 8 and summed with an output's place, still an int.
      EXPECT_LE(std::abs(v), (1L << 24)) << far.x << "," << far.y;
    }
    EXPECT_GE(l.width, 0);
    EXPECT_GE(l.height, 0);
  }
}

TEST(WaylandScreensTest, TheNamedOutputComesFirstElseTheFirstAnnounced) {
  WaylandOutput a, b, c;
  a.name = "HDMI-A-1";
  b.name = "eDP-1";
  c.name = "DP-2";
  const std::vector<const WaylandOutput*> all{&a, &b, &c};
  EXPECT_EQ(orderOutputs(all, ""), all);
  EXPECT_EQ(orderOutputs(all, "DP-2"), (std::vector<const WaylandOutput*>{&c, &a, &b}));
  EXPECT_EQ(orderOutputs(all, "VGA-9"), all);  // an unknown name changes nothing
}

TEST(WaylandScreensTest, LogicalSizeFallsBackToTheModeOverTheScale) {
  WaylandOutput o;
  o.modeWidth = 2880;
  o.modeHeight = 1800;
  o.scale = 2;
  EXPECT_EQ(logicalRect(o), (LayoutRect{0, 0, 1440, 900}));
  o.logicalKnown = true;
  o.x = 10;
  o.width = 1000;
  o.height = 700;
  EXPECT_EQ(logicalRect(o), (LayoutRect{10, 0, 1000, 700}));
}

TEST(CutOutTest, TakesWhatThePanelAboveCoversAndLeavesTheRest) {
  // A 4 x 2 panel below, all opaque white; a 2 x 2 panel above at (3, 1): only its top-left
  // pixel overlaps, and it is half covered.
  std::vector<uint32_t> below(8, 0xffffffffu);
  const std::vector<uint32_t> above{0x80000000u, 0xff000000u, 0xff000000u, 0xff000000u};
  cutOut(below.data(), 4, 4, 2, above.data(), 2, 2, 2, 3, 1);
  for (size_t i = 0; i < below.size(); ++i) {
    if (i == 7) {
      EXPECT_EQ(below[i], 0x7f7f7f7fu);  // 255 * 127 / 255 per channel
    } else {
      EXPECT_EQ(below[i], 0xffffffffu) << i;
    }
  }
  // Fully covered, and an above panel reaching past every edge.
  std::vector<uint32_t> small(4, 0xffffffffu);
  const std::vector<uint32_t> big(16, 0xff000000u);
  cutOut(small.data(), 2, 2, 2, big.data(), 4, 4, 4, -1, -1);
  EXPECT_EQ(small, std::vector<uint32_t>(4, 0));
}

TEST(CutOutTest, EveryChannelKeepsItsShareRoundedToTheNearest) {
  // Premultiplied pixels below (no channel above the alpha) under every alpha above.
  std::vector<uint32_t> below;
  std::vector<uint32_t> above;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (uint32_t a = 0; a < 256; ++a) {
    for (int i = 0; i < 8; ++i) {
      const uint32_t alpha = (next() >> 8) % 256;
      uint32_t px = alpha << 24;
      for (int shift = 0; shift < 24; shift += 8) px |= ((next() >> 8) % (alpha + 1)) << shift;
      below.push_back(px);
      above.push_back(a << 24 | ((next() >> 8) % (a + 1)));
    }
  }
  std::vector<uint32_t> want = below;
  for (size_t i = 0; i < want.size(); ++i) {
    const uint32_t keep = 255u - (above[i] >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= ((((want[i] >> shift) & 0xffu) * keep + 127u) / 255u) << shift;
    want[i] = out;
  }
  const int w = 8;
  const int h = static_cast<int>(below.size()) / w;
  cutOut(below.data(), w, w, h, above.data(), w, w, h, 0, 0);
  EXPECT_EQ(below, want);
}

}  // namespace
}  // namespace platform::wayland_impl
