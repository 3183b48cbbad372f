// How panels are painted and stacked, without an X server: the edge-band layout of the glow,
// the drawn-pixel runs that become a window's shape, and where an overlay window goes in the
// stacking order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <cairo.h>

#include "platform/linux/draw_list.h"
#include "platform/linux/panel_shadow.h"
#include "platform/x11/x11_panel_painter.h"
#include "platform/x11/x11_stacking.h"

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

TEST(EdgeBands, GlowOnLargePanelsHasBandsThatHoldEveryDrawnPixel) {
  struct Case {
    int w, h;  // pixels
    double scale;
    int depth, corner;
  };
  // Ring 4 reaches 23 points in, plus the antialiased pixel; at two pixels a point, 46 + 1.
  for (const Case& k : {Case{400, 300, 1, 24, 42}, Case{1440, 900, 1, 24, 42}, Case{1440, 900, 2, 47, 83}}) {
    const int w = k.w;
    const int h = k.h;
    const DrawList list = glowList(w / k.scale, h / k.scale, 0.9);
    auto bands = edgeBandsFor(list, w, h, k.scale);
    ASSERT_TRUE(bands.has_value()) << w << "x" << h;
    EXPECT_EQ(bands->depth, k.depth);
    EXPECT_EQ(bands->corner, k.corner);
    Image img{w, rasterise(list, w, h, k.scale)};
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

TEST(DrawListGeometry, ColoursDoNotCountAnythingElseDoes) {
  const DrawList list = glowList(800, 600, 1.0);
  EXPECT_TRUE(sameGeometry(list, glowList(800, 600, 0.3)));
  EXPECT_FALSE(sameGeometry(list, glowList(801, 600, 1.0)));
  DrawList wider = list;
  wider[3].path.setLineWidth(17);
  EXPECT_FALSE(sameGeometry(list, wider));
  DrawList moved = list;
  moved[0].origin = {1, 0};
  EXPECT_FALSE(sameGeometry(list, moved));
  EXPECT_FALSE(sameGeometry(list, DrawList(list.begin(), list.end() - 1)));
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

// The rows of a rendered image that hold any drawn pixel: first and last.
std::pair<int, int> inkRows(const Image& img, int h) {
  int first = -1;
  int last = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < img.width; ++x) {
      if ((img.at(x, y) >> 24) == 0) continue;
      if (first < 0) first = y;
      last = y;
      break;
    }
  }
  return {first, last};
}

TEST(Scale, EverySizeIsDrawnAtTheScalesPixelsPerPoint) {
  // A 20 x 10 point filled rectangle at (5, 5) from the bottom left, and a line of text.
  DrawList list;
  list.push_back({DrawOp::Kind::Fill, Path::roundedRect({5, 5, 20, 10}, 0, 0), {}, Color::white(), {}, {}, {}});
  const Image one{60, rasterise(list, 60, 40, 1)};
  const Image two{120, rasterise(list, 120, 80, 2)};
  EXPECT_EQ(inkRows(one, 40), (std::pair{40 - 15, 40 - 5 - 1}));
  EXPECT_EQ(inkRows(two, 80), (std::pair{80 - 30, 80 - 10 - 1}));

  DrawOp text;
  text.kind = DrawOp::Kind::Text;
  text.text = "Hg";
  text.rect = {0, 0, 60, 20};
  text.style.font.pointSize = 12;
  text.style.color = Color::white();
  const auto [top1, bottom1] = inkRows({60, rasterise({text}, 60, 20, 1)}, 20);
  const auto [top2, bottom2] = inkRows({120, rasterise({text}, 120, 40, 2)}, 40);
  EXPECT_NEAR(bottom2 - top2 + 1, 2 * (bottom1 - top1 + 1), 2) << "the text is not twice as tall";
}

TEST(Text, ALineTooLongEndsInAnEllipsisOnOneLineAndNeverWraps) {
  DrawOp text;
  text.kind = DrawOp::Kind::Text;
  text.text = "Send the whole quarterly report to every single recipient on the list";
  text.rect = {0, 0, 120, 16};
  text.style.font.pointSize = 12;
  text.style.color = Color::white();
  for (bool fromTop : {false, true}) {
    SCOPED_TRACE(fromTop ? "from the top" : "centred");
    text.style.drawsFromTop = fromTop;
    // Drawn into a 40-point-high panel so that a second line would show below the first.
    text.rect = {0, 12, 120, 28};
    const auto [top, bottom] = inkRows({120, rasterise({text}, 120, 40)}, 40);
    ASSERT_GE(top, 0);
    EXPECT_LE(bottom - top + 1, 14) << "more than one line";
  }
}

TEST(Shadow, FollowsWhatIsDrawnSoftlyAndStaysInsideItsMargins) {
  const double scale = 1;
  const ShadowMargins m = shadowMarginsFor(scale);
  EXPECT_EQ(m, (ShadowMargins{12, 12, 12, 15}));
  EXPECT_EQ(shadowMarginsFor(2), (ShadowMargins{24, 24, 24, 30}));

  const int cw = 60;
  const int ch = 20;
  cairo_surface_t* content = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw, ch);
  cairo_t* cr = cairo_create(content);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  const int w = cw + m.left + m.right;
  const int h = ch + m.top + m.bottom;
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  PanelShadow shadow;
  shadow.paint(content, target, m, scale);
  cairo_surface_flush(target);
  auto alpha = [&](int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(target) + y * cairo_image_surface_get_stride(target);
    return static_cast<int>(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
  };
  // The content itself, unchanged, in the middle.
  EXPECT_EQ(alpha(m.left + 30, m.top + 10), 255);
  // Below it the shadow: translucent, fading with the distance, gone at the window's edge.
  const int below = m.top + ch;
  EXPECT_GT(alpha(m.left + 30, below + 1), 40);
  EXPECT_LT(alpha(m.left + 30, below + 1), 255 * 0.45 + 1);
  EXPECT_GT(alpha(m.left + 30, below + 1), alpha(m.left + 30, below + 8));
  EXPECT_LE(alpha(m.left + 30, h - 1), 2);
  EXPECT_LE(alpha(0, m.top + 10), 2);
  // Dropped: more of it below the content than above.
  EXPECT_GT(alpha(m.left + 30, below + 3), alpha(m.left + 30, m.top - 4));
  cairo_surface_destroy(target);
  cairo_surface_destroy(content);
}

TEST(AlphaRuns, DrawnPixelsBecomeMergedRectangles) {
  // A 6 x 4 image: rows 0-1 drawn in columns 1-3, row 2 in columns 0 and 5, row 3 empty.
  const char* rows[] = {".###..", ".###..", "#....#", "......"};
  std::vector<uint32_t> px(24);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) px[static_cast<size_t>(y * 6 + x)] = rows[y][x] == '#' ? 0x10000000u : 0u;
  }
  std::vector<PixelRect> out;
  appendAlphaRuns(reinterpret_cast<const unsigned char*>(px.data()), 24, 6, 4, 100, 200, out);
  EXPECT_EQ(out, (std::vector<PixelRect>{{101, 200, 3, 2}, {100, 202, 1, 1}, {105, 202, 1, 1}}));
}

// Stacking, bottom to top. M managed window, F another client's override-redirect window that
// holds a client of _NET_CLIENT_LIST (icewm's, fluxbox's and i3's frames), o own mapped panel,
// u own unmapped panel, O another client's override-redirect window (a menu), h an unmapped
// window, X ours.
struct StackCase {
  std::string stack;
  OverlayPlace expected;
  const char* why;
};

TEST(OverlayStacking, GoesDirectlyAboveTheTopFrameNeverAboveOthersMenusAndNeverToTheBottom) {
  using K = OverlayPlace::Kind;
  const StackCase cases[] = {
      {"XM", {K::AboveSibling, 1}, "below a managed window: directly above it"},
      {"MX", {K::InPlace}, "already directly above"},
      {"MhX", {K::InPlace}, "only unmapped windows between"},
      {"MoX", {K::InPlace}, "already in the overlay group"},
      {"XMo", {K::AboveSibling, 2}, "above the group's top panel"},
      {"XMoO", {K::AboveSibling, 2}, "never above another client's menu"},
      {"MOX", {K::AboveSibling, 0}, "above a menu: back down, directly above the managed window"},
      {"XMuo", {K::AboveSibling, 3}, "unmapped own panels are passed over"},
      {"oMXM", {K::AboveSibling, 3}, "the topmost managed window counts"},
      {"XFF", {K::AboveSibling, 2}, "override-redirect frames are frames: above the topmost"},
      {"FXOF", {K::AboveSibling, 3}, "a frame raised over the panel: back above it"},
      {"OX", {K::InPlace}, "no frame and already on top"},
      {"XO", {K::AtTop}, "no frame: to the top, never to the bottom"},
      {"XhO", {K::AtTop}, "no frame, a menu over it: to the top"},
      {"", {K::AtTop}, "ours not among the root's children yet: to the top"},
  };
  for (const auto& c : cases) {
    const std::string& s = c.stack;
    const size_t ours = s.find('X') == std::string::npos ? s.size() : s.find('X');
    auto facts = [&](size_t i) {
      const char k = s[i];
      return X11Stacking::Facts{k == 'F' || k == 'O', k != 'h' && k != 'u', true};
    };
    auto frame = [&](size_t i) { return s[i] != 'o' && s[i] != 'X' && X11Stacking::isFrame(facts(i), s[i] == 'F'); };
    auto own = [&](size_t i) { return s[i] == 'o'; };
    auto viewable = [&](size_t i) { return facts(i).viewable; };
    EXPECT_EQ(overlayPlace(s.size(), ours, frame, own, viewable), c.expected) << s << ": " << c.why;
  }
  // What makes a frame: a managed window, or a window that holds a client.
  EXPECT_TRUE(X11Stacking::isFrame({false, true, true}, false));
  EXPECT_TRUE(X11Stacking::isFrame({true, true, true}, true));
  EXPECT_FALSE(X11Stacking::isFrame({true, true, true}, false)) << "a menu";
  EXPECT_FALSE(X11Stacking::isFrame({true, false, true}, true)) << "unmapped";
  EXPECT_FALSE(X11Stacking::isFrame({false, true, false}, false)) << "input-only";
}

}  // namespace
}  // namespace platform::linux_impl
