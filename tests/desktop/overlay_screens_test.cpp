// What the person sees on screens other than one plain monitor: monitors that move, swap or go
// while the overlay runs, a double-density screen, long button titles, emoji and CJK step texts,
// and the panels' shadow under a compositor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/desktop/overlay_session.h"

namespace overlaydesktop {
namespace {

bool isAccent(Shot::Pixel p) { return p.g > 40 && p.b > 40 && p.r < p.g / 3; }

// Monitors in root pixels, set with xrandr; the first takes the server's output.
struct Monitor {
  const char* name;
  Geometry box;
  bool primary;
};

void setMonitors(testsupport::DesktopHarness& desktop, const std::vector<Monitor>& monitors) {
  for (const char* name : {"A", "B"}) desktop.run({"xrandr", "--delmonitor", name});
  bool first = true;
  for (const Monitor& m : monitors) {
    const Geometry b = m.box;
    std::ostringstream geometry;
    geometry << b.width << "/" << b.width / 4 << "x" << b.height << "/" << b.height / 4 << "+" << b.x << "+" << b.y;
    auto r = desktop.run({"xrandr", "--setmonitor", std::string(m.primary ? "*" : "") + m.name, geometry.str(),
                          first ? "screen" : "none"});
    ASSERT_EQ(r.status, 0) << r.err;
    first = false;
  }
}

// The status pill and the marker (whose tip is on the mark, 100,100 from the screen's top left)
// where they belong on a monitor, and the glow along its edges.
bool panelsOn(const std::vector<Geometry>& windows, Geometry monitor) {
  return has(windows, {520, 38, monitor.x + monitor.width / 2 - 260, monitor.y + 10}) &&
         has(windows, {70, 70, monitor.x + 100 - 22, monitor.y + 100 - 22}) && glowAlong(windows, monitor);
}

TEST(OverlayScreensTest, EveryPanelFollowsItsMonitorWhenMonitorsMoveSwapOrGo) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{2880, 1200, false, false, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  ASSERT_EQ(desktop.run({"xrandr", "--version"}).status, 0) << "xrandr is not installed";
  const Geometry a0{1280, 1024, 0, 0};
  ASSERT_NO_FATAL_FAILURE(setMonitors(desktop, {{"A", a0, true}}));

  Session session(desktop, 2880, 1200);
  session.writeState({{"state", "active"}, {"step", "following"}});
  session.writeMark("100,100");
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  ASSERT_TRUE(waitFor([&] { return panelsOn(overlayWindows(desktop), a0); }, 5)) << describe(overlayWindows(desktop));

  const Geometry a1{1280, 800, 300, 200};
  const Geometry b{1280, 800, 1580, 200};
  struct Step {
    const char* what;
    std::vector<Monitor> monitors;
    Geometry overlayOn;
  };
  const Step steps[] = {
      {"the only monitor moved from +0+0 to +300+200 (and shrank)", {{"A", a1, true}}, a1},
      {"a monitor of the same size became primary: the overlay keeps its own", {{"A", a1, false}, {"B", b, true}}, a1},
      {"the overlay's monitor went away: the first one takes it", {{"B", b, true}}, b},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_NO_FATAL_FAILURE(setMonitors(desktop, step.monitors));
    const double changed = now();
    bool followed = waitFor([&] { return panelsOn(overlayWindows(desktop), step.overlayOn); }, 5);
    const double took = now() - changed;
    EXPECT_TRUE(followed) << "panels at " << describe(overlayWindows(desktop));
    // One tick and the time xwininfo takes to look.
    EXPECT_LT(took, 1.0);
  }
  EXPECT_TRUE(session.running());
}

TEST(OverlayScreensTest, AtDoubleDensityThePillIsTwiceAsLargeAndTheTipStaysOnTheMark) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{1440, 900, false, false, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  ASSERT_EQ(desktop.run({"xprop", "-root", "-format", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                         "Xft.dpi:\t192\n"})
                .status,
            0);
  Session session(desktop, 1440, 900);
  session.writeState({{"state", "active"}, {"step", "twice as large"}});
  // In points from the screen's top left: pixel (600, 400).
  session.writeMark("300,200");
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  const Geometry pill{1040, 76, 720 - 520, 20};
  const Geometry marker{140, 140, 600 - 44, 400 - 44};
  ASSERT_TRUE(waitFor([&] {
    auto w = overlayWindows(desktop);
    return has(w, pill) && has(w, marker) && glowAlong(w, {1440, 900, 0, 0});
  }, 5)) << describe(overlayWindows(desktop));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Shot s = session.screenshot();

  // The drawn pill spans 1040 x 76 pixels from (200, 20): its edges, a pixel or two in from the
  // window's, are drawn, and just outside them lies the black screen or, above, the faint glow.
  auto drawn = [](Shot::Pixel p) { return p.r + p.g + p.b > 40; };
  auto border = [](Shot::Pixel p) { return p.g > 90 && p.b > 90 && p.r < 40; };
  EXPECT_TRUE(drawn(s.at(202, 58)) && !drawn(s.at(197, 58))) << "left edge";
  EXPECT_TRUE(drawn(s.at(1237, 58)) && !drawn(s.at(1242, 58))) << "right edge";
  EXPECT_TRUE(drawn(s.at(720, 93)) && !drawn(s.at(720, 98))) << "bottom edge";
  EXPECT_TRUE(border(s.at(720, 21)) && !border(s.at(720, 17))) << "top edge";

  // The arrow starts at the mark: accent just right of and below the tip, nothing above it.
  EXPECT_TRUE(isAccent(s.at(603, 410))) << "no arrow below the mark";
  EXPECT_FALSE(isAccent(s.at(598, 396))) << "the arrow reaches above and left of the mark";
  // The marker is drawn at double size: its arrow's left edge runs 44 pixels down from the tip.
  EXPECT_TRUE(isAccent(s.at(603, 436)));
}

bool isText(Shot::Pixel p) { return p.r < 90 && p.g < 90 && p.b < 90; }

TEST(OverlayScreensTest, ALongButtonTitleReadsAsOneLineInsideItsBox) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{1440, 900, false, false, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, 1440, 900);
  session.writeState({{"state", "paused"},
                      {"ask",
                       {{"id", "long"},
                        {"prompt", "Which one?"},
                        {"yes", "Send the whole quarterly report to every single recipient on the list"}}}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  ASSERT_TRUE(waitFor([&] { return has(overlayWindows(desktop), {480, 96, 480, 10}); }, 5))
      << describe(overlayWindows(desktop));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Shot s = session.screenshot();

  // The emphasised button is (20, 12, 210, 32) in the 480 x 96 pill at (480, 10); its title
  // box (4, 8, 202, 16) inside it, counted from the bottom: rows 70 to 85 of the screen.
  const int boxLeft = 480 + 20 + 4;
  const int boxRight = boxLeft + 202 - 1;
  const int boxTop = 10 + 96 - 12 - 8 - 16;
  const int boxBottom = boxTop + 16 - 1;
  auto textIn = [&](int row) {
    int n = 0;
    for (int x = boxLeft; x <= boxRight; ++x) n += isText(s.at(x, row)) ? 1 : 0;
    return n;
  };
  for (int row : {boxTop - 3, boxTop - 2, boxTop - 1, boxBottom + 1, boxBottom + 2, boxBottom + 3}) {
    EXPECT_EQ(textIn(row), 0) << "text on row " << row << ", outside the title's box";
  }
  int first = -1, last = -1, leftmost = boxRight, rightmost = boxLeft;
  for (int y = boxTop; y <= boxBottom; ++y) {
    for (int x = boxLeft; x <= boxRight; ++x) {
      if (!isText(s.at(x, y))) continue;
      if (first < 0) first = y;
      last = y;
      leftmost = std::min(leftmost, x);
      rightmost = std::max(rightmost, x);
    }
  }
  ASSERT_GE(first, 0) << "no title drawn";
  // One line of 12-point text, whole: neither its top nor its bottom cut by the box.
  EXPECT_GT(first, boxTop) << "the line is cut at the box's top";
  EXPECT_LT(last, boxBottom) << "the line is cut at the box's bottom";
  EXPECT_LE(last - first + 1, 13);
  // It fills the box's width and ends in an ellipsis: the last ink is three dots on the baseline.
  EXPECT_LT(leftmost - boxLeft, 12);
  EXPECT_LT(boxRight - rightmost, 12);
  int dotsRow = -1;
  for (int y = last; y >= first && dotsRow < 0; --y) {
    if (isText(s.at(rightmost, y))) dotsRow = y;
  }
  EXPECT_GT(dotsRow, first + 5) << "the line does not end in an ellipsis";
}

TEST(OverlayScreensTest, EmojiAndCjkStepTextsShowGlyphsNotBoxes) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{1440, 900, false, false, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, 1440, 900);
  // The same step, once in scripts with glyphs and once in unassigned code points, which can
  // only show as boxes: the two must look different, and the emoji in its own colours.
  const std::string withGlyphs = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 \xE8\x81\x8A\xE5\xA4\xA9 \xE3\x83\x81\xE3\x83\xA3";
  const std::string boxes = "\xF3\xB0\x80\x80\xF3\xB0\x80\x80 \xF3\xB0\x80\x81\xF3\xB0\x80\x81 \xF3\xB0\x80\x82\xF3\xB0\x80\x82";
  session.writeState({{"state", "active"}, {"step_line", boxes}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const Shot boxed = session.screenshot();
  session.writeState({{"state", "active"}, {"step_line", withGlyphs}});
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const Shot shown = session.screenshot();

  // The step line: (40, 9, 468, 20) in the 520 x 38 pill at (460, 10).
  int yellow = 0;
  int differing = 0;
  for (int y = 10 + 9; y < 10 + 29; ++y) {
    for (int x = 460 + 40; x < 460 + 40 + 140; ++x) {
      const auto p = shown.at(x, y);
      const auto q = boxed.at(x, y);
      if (p.r > 180 && p.g > 120 && p.b < 90) ++yellow;
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) ++differing;
    }
  }
  EXPECT_GT(yellow, 20) << "the emoji shows no colour of its own";
  EXPECT_GT(differing, 100) << "the text looks like the boxes of characters without a font";
}

}  // namespace
}  // namespace overlaydesktop

namespace overlaydesktop {
namespace {

// A plain X window in one colour (libX11 through Python's ctypes), opened while the overlay runs.
constexpr const char* kMagentaWindow = R"PY(
import ctypes, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 400, 250, 640, 400, 0, 0, 0xff00ff)
x.XMapWindow(d, w)
x.XFlush(d)
time.sleep(60)
)PY";

TEST(OverlayShadowTest, WithACompositorAWindowOpenedLaterShowsThroughTheGlowsMiddle) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{1440, 900, false, true, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, 1440, 900);
  session.writeState({{"state", "active"}, {"step", "over a window"}});
  // A root window with a background of its own, as a desktop has.
  const std::string wallpaper = session.dir() + "/wallpaper.png";
  ASSERT_EQ(desktop.run({"convert", "-size", "1440x900", "xc:#405060", wallpaper}).status, 0);
  desktop.run({"display", "-window", "root", wallpaper});
  ASSERT_TRUE(waitFor([&] { return session.screenshot().at(720, 450).r > 0; }, 10)) << "the compositor never painted";
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the compositor is noticed
  desktop.spawn({"/usr/bin/python3", "-c", kMagentaWindow});
  auto magenta = [](Shot::Pixel p) { return p.r > 200 && p.g < 60 && p.b > 200; };
  EXPECT_TRUE(waitFor([&] { return magenta(session.screenshot().at(720, 480)); }, 5))
      << "the glow's middle hides the window below it";
  EXPECT_TRUE(session.running());
}

TEST(OverlayShadowTest, WithACompositorThePillsCastASoftShadowAndWithoutOneNothingChanges) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{1440, 900, true, true, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, 1440, 900);
  session.writeState({{"state", "active"}, {"step", "casting a shadow"}});
  Shot before = session.screenshot();
  ASSERT_TRUE(waitFor([&] {
    before = session.screenshot();
    return before.at(720, 450).r > 0;
  }, 10)) << "the compositor never painted";
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());

  // Under the pill's bottom edge (y 48), the background darkened a little, fading out below.
  auto darkening = [&](const Shot& s, int y) { return before.at(720, y).g - s.at(720, y).g; };
  Shot s = session.screenshot();
  // The overlay notices the compositor within about a second.
  waitFor([&] {
    s = session.screenshot();
    return darkening(s, 52) > 10;
  }, 10);
  EXPECT_GT(darkening(s, 52), 10) << "no shadow under the pill";
  EXPECT_LT(darkening(s, 52), before.at(720, 52).g / 2) << "the shadow is not soft";
  EXPECT_GT(darkening(s, 52), darkening(s, 60));
  EXPECT_LE(darkening(s, 75), 1) << "the shadow reaches too far";
  // Beside the pill, the screen is as it was.
  EXPECT_LE(std::abs(darkening(s, 200)), 1);
  // The pill window grew by the shadow's room; the glow, which has no shadow, did not.
  const auto windows = overlayWindows(desktop);
  EXPECT_FALSE(has(windows, {520, 38, 460, 10})) << describe(windows);
  EXPECT_TRUE(glowAlong(windows, {1440, 900, 0, 0})) << describe(windows);
}

}  // namespace
}  // namespace overlaydesktop

namespace overlaydesktop {
namespace {

// At double density a click of the person's own mouse on a button still lands on that button:
// X's pixels become the views' points.
TEST(OverlayScaledClickTest, AtDoubleDensityTheHardwaresClickOnAButtonAnswers) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopOptions options;
  options.nested = true;
  testsupport::DesktopHarness desktop(options);
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, options.width, options.height);
  session.writeState({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}, {"WATCHPANE_SCALE", "2"}});
  ASSERT_TRUE(session.waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // The 960 x 192 pixel prompt pill hangs from (240, 20); its first button, (20, 12, 210, 32)
  // points from the pill's bottom left, has its middle at pixel (240 + 250, 20 + 192 - 56).
  auto r = desktop.run({"xdotool", "mousemove", "490", "156", "click", "1"}, 10, {{"DISPLAY", desktop.outerDisplay()}});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(waitFor([&] { return session.output().find("\"answer\"") != std::string::npos; }, 3))
      << "no answer: " << session.output();
  const std::string answer = session.output().substr(session.output().find('\n') + 1);
  Json line = Json::parse(answer, nullptr, false);
  EXPECT_EQ(line.value("answer", ""), "yes") << answer;
  EXPECT_EQ(line.value("ask", ""), "a1") << answer;
  // The click's place in the panel, in points: (125, 28) of the 480 x 96 pill.
  EXPECT_NEAR(line.value("x", -1.0), 125, 1) << answer;
  EXPECT_NEAR(line.value("y", -1.0), 28, 1) << answer;
}

}  // namespace
}  // namespace overlaydesktop
