// How panels are painted and stacked, without an X server: the edge-band layout of the glow,
// the drawn-pixel runs that become a window's shape, and where an overlay window goes in the
// stacking order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/draw_list.h"
#include "platform/linux/x11_panel_painter.h"
#include "platform/linux/x11_stacking.h"

namespace platform::linux_impl {
namespace {

// The glow's four rings as its view draws them (inset, radius, line width), on a w x h panel.
DrawList glowList(double w, double h, double alpha) {
  const double rings[4][3] = {{1.5, 11, 3.2}, {4.5, 13, 6}, {9, 15, 10}, {15, 18, 16}};
  DrawList list;
  for (const auto& r : rings) {
    Path p = Path::roundedRect(Rect{0, 0, w, h}.insetBy(r[0], r[0]), r[1], r[1]);
    p.setLineWidth(r[2]);
    DrawOp op;
    op.kind = DrawOp::Kind::Stroke;
    op.path = p;
    op.color = Color{0, 0.62, 0.66, alpha};
    list.push_back(op);
  }
  return list;
}

struct Image {
  int width;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

Image renderWhole(const DrawList& list, int w, int h) { return {w, rasterise(list, w, h)}; }

TEST(EdgeBands, GlowOnLargePanelsHasBandsThatHoldEveryDrawnPixel) {
  for (auto [w, h] : {std::pair{400, 300}, {1440, 900}}) {
    const DrawList list = glowList(w, h, 0.9);
    auto bands = edgeBandsFor(list, w, h);
    ASSERT_TRUE(bands.has_value()) << w << "x" << h;
    EXPECT_EQ(bands->depth, 24);  // ring 4 reaches 23 points in, plus the antialiased pixel
    EXPECT_EQ(bands->corner, 42);
    Image img = renderWhole(list, w, h);
    const int c = bands->corner;
    const int d = bands->depth;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool inBand = x < d || y < d || x >= w - d || y >= h - d;
        const bool inCorner = (x < c || x >= w - c) && (y < c || y >= h - c);
        if (!inBand && !inCorner) {
          ASSERT_EQ(img.at(x, y) >> 24, 0u) << "drawn outside the bands at " << x << "," << y;
        }
      }
    }
    // Along each straight part every line across the edge is the same, so one tile repeats.
    for (int x = c; x < w - c; ++x) {
      for (int y = 0; y < d; ++y) {
        ASSERT_EQ(img.at(x, y), img.at(c, y));
        ASSERT_EQ(img.at(x, h - 1 - y), img.at(c, h - 1 - y));
      }
    }
    for (int y = c; y < h - c; ++y) {
      for (int x = 0; x < d; ++x) {
        ASSERT_EQ(img.at(x, y), img.at(x, c));
        ASSERT_EQ(img.at(w - 1 - x, y), img.at(w - 1 - x, c));
      }
    }
  }
}

TEST(EdgeBands, OnlyLargeStrokedRoundedRectanglesQualify) {
  EXPECT_FALSE(edgeBandsFor(glowList(60, 60, 1), 60, 60).has_value()) << "corners would overlap";
  EXPECT_FALSE(edgeBandsFor({}, 1440, 900).has_value());

  DrawList filled = glowList(1440, 900, 1);
  filled[0].kind = DrawOp::Kind::Fill;
  EXPECT_FALSE(edgeBandsFor(filled, 1440, 900).has_value());

  DrawList withText = glowList(1440, 900, 1);
  DrawOp text;
  text.kind = DrawOp::Kind::Text;
  text.text = "K";
  text.rect = {10, 10, 20, 20};
  withText.push_back(text);
  EXPECT_FALSE(edgeBandsFor(withText, 1440, 900).has_value());

  // A ring in the middle of the panel is no edge band.
  DrawList inner;
  Path p = Path::roundedRect({500, 300, 200, 200}, 10, 10);
  p.setLineWidth(2);
  inner.push_back({DrawOp::Kind::Stroke, p, {}, Color::white(), {}, {}, {}});
  EXPECT_FALSE(edgeBandsFor(inner, 1440, 900).has_value());
}

TEST(AlphaRuns, DrawnPixelsBecomeMergedRectangles) {
  // A 6 x 4 image: rows 0-1 drawn in columns 1-3, row 2 in columns 0 and 5, row 3 empty.
  const char* rows[] = {".###..", ".###..", "#....#", "......"};
  std::vector<uint32_t> px(24);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) px[static_cast<size_t>(y * 6 + x)] = rows[y][x] == '#' ? 0x10000000u : 0u;
  }
  std::vector<ShapeRect> out;
  appendAlphaRuns(reinterpret_cast<const unsigned char*>(px.data()), 24, 6, 4, 100, 200, out);
  EXPECT_EQ(out, (std::vector<ShapeRect>{{101, 200, 3, 2}, {100, 202, 1, 1}, {105, 202, 1, 1}}));
}

// Stacking, bottom to top. M managed window, o own mapped panel, u own unmapped panel,
// O another client's override-redirect window (a menu), h an unmapped window, X ours.
struct StackCase {
  std::string stack;
  std::optional<int> expected;
  const char* why;
};

TEST(OverlayStacking, GoesDirectlyAboveTheTopManagedWindowNeverAboveOthersOverrideRedirect) {
  const StackCase cases[] = {
      {"XM", 1, "below a managed window: directly above it"},
      {"MX", std::nullopt, "already directly above"},
      {"MhX", std::nullopt, "only unmapped windows between"},
      {"MoX", std::nullopt, "already in the overlay group"},
      {"XMo", 2, "above the group's top panel"},
      {"XMoO", 2, "never above another client's menu"},
      {"MOX", 0, "above a menu: back down, directly above the managed window"},
      {"XMuo", 3, "unmapped own panels are passed over"},
      {"OX", -1, "no managed window: the bottom of the stack"},
      {"oMXM", 3, "the topmost managed window counts"},
  };
  for (const auto& c : cases) {
    const std::string& s = c.stack;
    const size_t ours = s.find('X');
    auto managed = [&](size_t i) { return s[i] == 'M'; };
    auto own = [&](size_t i) { return s[i] == 'o'; };
    auto viewable = [&](size_t i) { return s[i] == 'M' || s[i] == 'o' || s[i] == 'O' || s[i] == 'X'; };
    EXPECT_EQ(overlaySiblingIndex(s.size(), ours, managed, own, viewable), c.expected) << s << ": " << c.why;
  }
}

}  // namespace
}  // namespace platform::linux_impl
