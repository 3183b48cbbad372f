// `watchpane overlay` end to end on a headless X desktop: readiness, the exits, the hold with a
// real clock, what shows on screen and that clicks pass through the glow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <algorithm>
#include <sstream>
#include <ctime>

#include "tests/support/run_binary.h"
#include "tests/desktop/overlay_session.h"

namespace overlaydesktop {
namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;
// One tick is 0.08 s plus its work; a process start and a file poll add a little more.
constexpr double kWithinATick = 0.5 + testsupport::kExitScanSeconds;

bool isBlank(Shot::Pixel p) { return p.r < 8 && p.g < 8 && p.b < 8; }
// The accent colour (0, 0.62, 0.66) laid over black at some strength.
bool isAccent(Shot::Pixel p) { return p.g > 40 && p.b > 40 && p.r < p.g / 3; }

class OverlayDesktopTest : public OverlaySessionTest<kWidth, kHeight> {};

TEST_F(OverlayDesktopTest, InvisibleFixtureReportsFixtureAndShowsNothing) {
  session().writeState({{"state", "active"}, {"step", "hidden"}});
  Shot before = session().screenshot();
  session().start({{"KOVA_OVERLAY_TEST_INVISIBLE", "1"}, {"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  EXPECT_EQ(session().output(), "{\"overlay_ready\":\"fixture\"}\n");
  session().writeMark("300,300");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(session().running());
  Shot after = session().screenshot();
  EXPECT_TRUE(after.rgb == before.rgb) << "something of the invisible overlay shows on screen";
}

TEST_F(OverlayDesktopTest, VisibleOverlayShowsGlowPillAndPointerAndLeavesTheMiddleAlone) {
  session().writeState({{"state", "active"}, {"step", "open_chat"}, {"step_index", 2}, {"total_steps", 5}});
  Shot before = session().screenshot();
  session().writeMark("700,500");
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  EXPECT_EQ(session().output(), "{\"overlay_ready\":\"visible\"}\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Shot s = session().screenshot();

  // The glow along all four edges, in the accent colour.
  for (auto [x, y] : {std::pair{1, 450}, {kWidth - 2, 450}, {720, 1}, {720, kHeight - 2}}) {
    EXPECT_TRUE(isAccent(s.at(x, y))) << "no glow at " << x << "," << y;
  }
  // The status pill: 520 wide, centred, 10 below the top; its dark fill inside.
  EXPECT_TRUE(isAccent(s.at(440 + 20, 10 + 19)) || isAccent(s.at(460 + 20, 10 + 19)));  // the badge
  const Shot::Pixel fill = s.at(720, 10 + 3);
  EXPECT_NEAR(fill.r, 0.05 * 0.94 * 255, 12);
  EXPECT_NEAR(fill.g, 0.11 * 0.94 * 255, 12);
  // Outside the pill, above it, the screen is as before.
  EXPECT_TRUE(isBlank(s.at(720, 5)) || (s.at(720, 5).r == before.at(720, 5).r));
  // The pointer marker's arrow starts at the mark: just right of and below its tip.
  EXPECT_TRUE(isAccent(s.at(702, 508))) << "no pointer arrow below the mark";
  // The middle of the screen is untouched: without a compositor only what is drawn is shown.
  for (auto [x, y] : {std::pair{720, 450}, {100, 100}, {1300, 800}, {60, 450}}) {
    const auto a = s.at(x, y);
    const auto b = before.at(x, y);
    EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "overlay covers " << x << "," << y;
  }
}

// The glow's frames are kept and reused from tick to tick: it must still breathe, and turn
// orange and back with the look.
TEST_F(OverlayDesktopTest, TheGlowBreathesAndFollowsTheLookBackAndForth) {
  session().writeState({{"state", "active"}, {"step", "breathing"}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  // The outermost ring at the left edge, over a black screen.
  auto ring = [&] { return session().screenshot().at(1, kHeight / 2); };
  auto isOrange = [](Shot::Pixel p) { return p.r > 80 && p.r > p.g + 20 && p.b < p.r / 3; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Over a breath (about two seconds) the ring's strength goes up and down.
    int lowest = 255;
    int highest = 0;
    const double until = now() + 2.2;
    while (now() < until) {
      const Shot::Pixel p = ring();
      ASSERT_TRUE(isAccent(p)) << p.r << "," << p.g << "," << p.b;
      lowest = std::min(lowest, p.g);
      highest = std::max(highest, p.g);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    EXPECT_GT(highest - lowest, 25) << "the glow does not breathe";
    session().writeState({{"state", "paused"}, {"step", "breathing"}});
    EXPECT_TRUE(waitFor([&] { return isOrange(ring()); }, 3)) << "the glow did not turn orange";
    session().writeState({{"state", "active"}, {"step", "breathing"}});
    EXPECT_TRUE(waitFor([&] { return isAccent(ring()); }, 3)) << "the glow did not turn back";
  }
  EXPECT_TRUE(session().running());
}

TEST_F(OverlayDesktopTest, DoneEndsWithinATickAndLeavesTheFileAlone) {
  session().writeState({{"state", "active"}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  session().writeState({{"state", "done"}, {"note", "kept"}});
  const std::string written = session().stateText();
  const double at = now();
  ASSERT_EQ(session().waitExit(5), 0);
  EXPECT_LT(session().exitedAt() - at, kWithinATick);
  EXPECT_EQ(session().stateText(), written);
}

TEST_F(OverlayDesktopTest, KillingTheControllerEndsWithinATick) {
  session().writeState({{"state", "active"}});
  pid_t controller = desktop().spawn({"sleep", "60"});
  ASSERT_GT(controller, 0);
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}}, controller);
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(session().running());
  ::kill(controller, SIGKILL);
  ::waitpid(controller, nullptr, 0);  // a zombie would still answer the probe
  const double at = now();
  ASSERT_EQ(session().waitExit(5), 0);
  EXPECT_LT(session().exitedAt() - at, kWithinATick);
}

TEST_F(OverlayDesktopTest, AutoStopInThePastWritesTheStopAndExits) {
  session().writeState({{"state", "active"}, {"auto_stop_at", wallNow() - 1}, {"mine", 7}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_EQ(session().waitExit(5), 0);
  Json s = session().state();
  EXPECT_EQ(s["state"], "timed_out_user_away");
  EXPECT_EQ(s["step"], "heartbeat_or_user_timeout_stopped");
  EXPECT_EQ(s["mine"], 7);
}

TEST_F(OverlayDesktopTest, SilenceLimitEndsAboutASecondAfterTheLastWrite) {
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "1"}});
  session().writeState({{"state", "active"}});
  const double lastWrite = now();
  ASSERT_EQ(session().waitExit(5), 0);
  const double after = session().exitedAt() - lastWrite;
  EXPECT_GT(after, 0.9);
  EXPECT_LT(after, 1.0 + kWithinATick);
}

TEST_F(OverlayDesktopTest, SilenceLimitWaitsWhileTheControllerWaitsForThePerson) {
  session().writeState({{"state", "paused"}, {"waiting_user", true}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "1"}});
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_TRUE(session().running());
}

TEST_F(OverlayDesktopTest, SimulatedTouchPausesCountsDownAndResumesOnTheRealClock) {
  session().writeState({{"state", "active"}, {"hold_countdown_sec", 2}, {"simulated_touch_seq", 0}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session().writeState({{"state", "active"}, {"hold_countdown_sec", 2}, {"simulated_touch_seq", 1}});
  const double raised = now();

  std::vector<Json> seen;  // each distinct countdown_remaining, in order
  bool paused = false;
  double resumedAt = 0;
  bool resumed = waitFor(
      [&] {
        Json s = session().state();
        if (!s.is_object()) return false;
        if (s.value("state", "") == "paused" && s.value("paused_by", "") == "human_hold") paused = true;
        if (s.contains("countdown_remaining") && (seen.empty() || seen.back() != s["countdown_remaining"])) {
          seen.push_back(s["countdown_remaining"]);
        }
        if (s.value("resumed_after_hold", false) && s.value("state", "") == "active") {
          resumedAt = now();
          return true;
        }
        return false;
      },
      8);
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(paused);
  EXPECT_EQ(seen, (std::vector<Json>{nullptr, 2, 1, 0}));
  // Settle 0.55 s, then two figures of a second each.
  EXPECT_NEAR(resumedAt - raised, 2.55, 0.45);
  Json s = session().state();
  EXPECT_FALSE(s.contains("paused_by"));
  EXPECT_TRUE(session().running());
}

// A plain X client (libX11 through Python's ctypes, no toolkit) that fills the screen and
// prints every button press it receives.
constexpr const char* kClickTarget = R"PY(
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, int(sys.argv[1]), int(sys.argv[2]), 0, 0, 0x336699)
x.XSelectInput(d, w, (1 << 2) | (1 << 17))
x.XMapWindow(d, w)
ev = (ctypes.c_long * 24)()
while True:
    x.XNextEvent(d, ev)
    raw = bytes(ev)
    kind = int.from_bytes(raw[0:4], "little")
    if kind == 19:
        print("ready", flush=True)
    elif kind == 4:
        print("press", int.from_bytes(raw[64:68], "little", signed=True),
              int.from_bytes(raw[68:72], "little", signed=True), flush=True)
)PY";

// A dock along the top edge that reserves 30 pixels (libX11 through Python's ctypes).
constexpr const char* kTopDock = R"PY(
import ctypes, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1440, 30, 0, 0, 0x884422)
a = lambda n: x.XInternAtom(d, n, 0)
t = (ctypes.c_long * 1)(a(b"_NET_WM_WINDOW_TYPE_DOCK"))
x.XChangeProperty(d, w, a(b"_NET_WM_WINDOW_TYPE"), 4, 32, 0, t, 1)
s = (ctypes.c_long * 4)(0, 0, 30, 0)
x.XChangeProperty(d, w, a(b"_NET_WM_STRUT"), 6, 32, 0, s, 4)
x.XMapWindow(d, w)
x.XFlush(d)
print("ready", flush=True)
time.sleep(float(sys.argv[1]))
)PY";

// The geometry "WxH+X+Y" of the overlay's window of the given size, from xwininfo.
std::optional<std::pair<int, int>> overlayWindowAt(testsupport::DesktopHarness& desktop, const std::string& size) {
  auto r = desktop.run({"xwininfo", "-root", "-children"});
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("watchpane overlay") == std::string::npos) continue;
    const auto at = line.find(" " + size + "+");
    if (at == std::string::npos) continue;
    int x = 0;
    int y = 0;
    if (std::sscanf(line.c_str() + at + 1 + size.size(), "+%d+%d", &x, &y) == 2) return std::pair{x, y};
  }
  return std::nullopt;
}

TEST_F(OverlayDesktopTest, StatusPillHangsBelowTheWorkAreaOfTheCurrentDesktop) {
  const std::string log = session().dir() + "/dock";
  pid_t dock = desktop().spawn({"/bin/sh", "-c", "exec /usr/bin/python3 -c \"$0\" 30 >\"$1\"", kTopDock, log});
  ASSERT_TRUE(waitFor(
      [&] { return desktop().run({"xprop", "-root", "_NET_WORKAREA"}).out.find("= 0, 30, 1440, 870") != std::string::npos; },
      10));
  session().writeState({{"state", "active"}, {"step", "below the dock"}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto pill = overlayWindowAt(desktop(), "520x38");
  ASSERT_TRUE(pill.has_value());
  EXPECT_EQ(*pill, (std::pair{460, 40}));  // centred on the screen, 10 below the work area's top
  // Along the whole screen's edges, dock included.
  EXPECT_TRUE(glowAlong(overlayWindows(desktop()), {kWidth, kHeight, 0, 0})) << describe(overlayWindows(desktop()));
  ::kill(dock, SIGTERM);
  ::waitpid(dock, nullptr, 0);
}

class OverlayClickThroughTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    // No window manager: the test's window lies exactly where it asks to be.
    desktop_ = std::make_unique<testsupport::DesktopHarness>(
        testsupport::DesktopOptions{kWidth, kHeight, false, false, false, false});
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
  }
  std::unique_ptr<testsupport::DesktopHarness> desktop_;
};

TEST_F(OverlayClickThroughTest, ClicksOnTheGlowAndThePillReachTheWindowBelow) {
  Session session(*desktop_, kWidth, kHeight);
  const std::string log = session.dir() + "/clicks";
  desktop_->spawn({"/bin/sh", "-c", "exec /usr/bin/python3 -c \"$0\" \"$1\" \"$2\" >\"$3\"", kClickTarget,
                   std::to_string(kWidth), std::to_string(kHeight), log});
  ASSERT_TRUE(waitFor([&] { return readFile(log).find("ready") != std::string::npos; }, 10));

  session.writeState({{"state", "active"}, {"step", "clicking"}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // The glow lies over the window at the left edge, the pill at the top.
  Shot s = session.screenshot();
  ASSERT_TRUE(isAccent(s.at(3, 450))) << "the glow is not above the window";
  const auto window = s.at(720, 450);
  EXPECT_EQ(window.b, 0x99);

  for (auto [x, y] : {std::pair{3, 450}, {720, 895}, {720, 25}}) {
    auto r = desktop_->run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected = "press " + std::to_string(x) + " " + std::to_string(y);
    EXPECT_TRUE(waitFor([&] { return readFile(log).find(expected) != std::string::npos; }, 3))
        << "the click at " << x << "," << y << " did not reach the window below: " << readFile(log);
  }
  EXPECT_TRUE(session.running());
}

TEST(OverlayCompositedTest, WithACompositorTheGlowBlendsWithWhatLiesBelow) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{kWidth, kHeight, true, true, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, kWidth, kHeight);
  session.writeState({{"state", "paused"}, {"step", "blending"}});
  // The compositor paints the bare root grey once it has drawn its first frame.
  Shot before = session.screenshot();
  ASSERT_TRUE(waitFor([&] {
    before = session.screenshot();
    return before.at(720, 450).r > 0;
  }, 10)) << "the compositor never painted";
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  // 20 points in only the faint innermost ring lies: mostly the background, a little orange.
  // The overlay notices the compositor within about a second; a busy machine may take longer.
  const auto under = before.at(20, 450);
  Shot s = session.screenshot();
  waitFor([&] {
    s = session.screenshot();
    const auto b = s.at(20, 450);
    return b.r > under.r && std::abs(b.b - under.b) <= under.b / 4 + 4;
  }, 10);
  const auto blended = s.at(20, 450);
  EXPECT_GT(blended.r, under.r);
  EXPECT_LE(std::abs(blended.b - under.b), under.b / 4 + 4) << "the background does not show through the glow";
  // The outermost ring is strong orange.
  EXPECT_GT(s.at(1, 450).r, 180);
  const auto middle = s.at(720, 450);
  EXPECT_EQ(middle.r, before.at(720, 450).r);
  EXPECT_EQ(middle.b, before.at(720, 450).b);
}


// The pixel depth of each shown overlay window that runs along a whole edge of the screen (the
// glow's edge windows), from xwininfo: 24 is the screen's own opaque format, 32 has alpha.
std::vector<int> glowWindowDepths(testsupport::DesktopHarness& desktop) {
  std::vector<int> depths;
  std::istringstream lines(desktop.run({"xwininfo", "-root", "-children"}).out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("\"watchpane overlay\"") == std::string::npos) continue;
    const auto id = line.substr(line.find("0x"), line.find(' ', line.find("0x")) - line.find("0x"));
    const std::string info = desktop.run({"xwininfo", "-id", id}).out;
    int width = 0, height = 0, x = 0, y = 0, depth = 0;
    auto field = [&](const char* name, int& out) {
      const auto at = info.find(name);
      if (at != std::string::npos) out = std::atoi(info.c_str() + at + std::strlen(name));
    };
    field("Absolute upper-left X:", x);
    field("Absolute upper-left Y:", y);
    field("Width:", width);
    field("Height:", height);
    field("Depth:", depth);
    const bool alongAnEdge = (x == 0 && width == kWidth) || (height > kHeight / 2 && (x == 0 || x + width == kWidth));
    if (alongAnEdge && info.find("Map State: IsViewable") != std::string::npos) depths.push_back(depth);
  }
  return depths;
}

bool allOf(const std::vector<int>& depths, int depth) {
  return depths.size() == 4 && std::all_of(depths.begin(), depths.end(), [&](int d) { return d == depth; });
}

// Without a compositor nothing blends, so the glow's edge windows are opaque (the server then
// draws them straight onto the screen instead of blending a copy at each change) and look as
// before: the accent over black. A compositor that comes later gets windows with alpha to blend;
// when it goes, they are opaque again.
TEST(OverlayCompositedTest, EdgeWindowsAreOpaqueWithoutACompositorAndBlendWhileOneRuns) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  if (!testsupport::DesktopHarness::installed("picom")) GTEST_SKIP() << "picom is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{kWidth, kHeight, true, false, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, kWidth, kHeight);
  session.writeState({{"state", "active"}, {"step", "formats"}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  auto glowShows = [&] {
    const Shot s = session.screenshot();
    return isAccent(s.at(1, kHeight / 2)) && isAccent(s.at(kWidth - 2, kHeight / 2)) && isAccent(s.at(kWidth / 2, 1)) &&
           isAccent(s.at(kWidth / 2, kHeight - 2)) && isBlank(s.at(kWidth / 2, kHeight / 2));
  };
  std::vector<int> depths;
  EXPECT_TRUE(waitFor([&] { return allOf(depths = glowWindowDepths(desktop), 24); }, 5)) << ::testing::PrintToString(depths);
  EXPECT_TRUE(glowShows());

  const pid_t compositor = desktop.spawn({"picom", "--config", "/dev/null", "--backend", "xrender"});
  ASSERT_GT(compositor, 0);
  EXPECT_TRUE(waitFor([&] { return allOf(depths = glowWindowDepths(desktop), 32); }, 10))
      << "not made again with alpha for the compositor: " << ::testing::PrintToString(depths);

  // Reaped by the harness when it ends.
  ::kill(compositor, SIGTERM);
  EXPECT_TRUE(waitFor([&] { return allOf(depths = glowWindowDepths(desktop), 24); }, 10))
      << "not opaque again once the compositor went: " << ::testing::PrintToString(depths);
  EXPECT_TRUE(waitFor(glowShows, 3)) << "the glow does not show as before";
  EXPECT_TRUE(session.running());
}


TEST(OverlayLostDisplayTest, LosingTheDisplayEndsTheOverlayAtOnceSilently) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{kWidth, kHeight, false, false, false, false});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, kWidth, kHeight);
  session.writeState({{"state", "active"}, {"step", "working"}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  const std::string written = session.stateText();
  const pid_t server = desktop.serverPid();
  ASSERT_GT(server, 1);
  ASSERT_EQ(::kill(server, SIGKILL), 0);
  const double at = now();
  ASSERT_EQ(session.waitExit(5), 0);
  EXPECT_LT(session.exitedAt() - at, kWithinATick);
  EXPECT_EQ(session.stateText(), written);
  EXPECT_EQ(session.output(), "{\"overlay_ready\":\"visible\"}\n");
  EXPECT_EQ(session.errors(), "");
}

}  // namespace
}  // namespace overlaydesktop
