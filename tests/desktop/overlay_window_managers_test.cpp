// The overlay is seen on every common window manager: with a maximised window in front, the
// glow and the status pill show over it, and come back over another window raised in front.
// icewm, fluxbox and i3 make their frames override-redirect; openbox and xfwm4 do not.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/desktop/overlay_session.h"

namespace overlaydesktop {
namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;
const std::string kSolidWindow = std::string(WP_SOURCE_DIR) + "/tests/fixtures/solid_window.py";

// The accent colour (0, 0.62, 0.66) laid over a window at some strength.
bool isAccent(Shot::Pixel p) { return p.g > 40 && p.b > 40 && p.r < p.g / 2; }
bool near(Shot::Pixel p, int r, int g, int b, int tolerance = 14) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}
std::string describe(Shot::Pixel p) {
  return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}
// The windows' own colours: red behind, blue in front.
constexpr int kRed[3] = {200, 30, 30};
constexpr int kBlue[3] = {30, 30, 200};

// The status pill's dark active fill (0.05, 0.11, 0.12 at alpha 0.94, over the window), somewhere
// in the top 120 rows of the screen's middle column, wherever the work area's top lies.
bool pillShows(const Shot& s) {
  for (int y = 0; y < 120; ++y) {
    const Shot::Pixel p = s.at(kWidth / 2, y);
    if (p.r < 40 && p.g < 45 && p.b < 50 && p.g >= p.r) return true;
  }
  return false;
}
// The glow along the left and right edges, halfway down, over the window.
bool glowShows(const Shot& s) { return isAccent(s.at(1, kHeight / 2)) && isAccent(s.at(kWidth - 2, kHeight / 2)); }

TEST(OverlayWindowManagers, GlowAndPillShowOverAMaximisedWindowAndComeBackOverOneRaised) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  for (const char* wm : {"openbox", "icewm", "fluxbox", "i3", "xfwm4"}) {
    SCOPED_TRACE(wm);
    if (!testsupport::DesktopHarness::installed(wm)) {
      ADD_FAILURE() << wm << " is not installed (scripts/setup installs it)";
      continue;
    }
    testsupport::DesktopOptions options{kWidth, kHeight};
    if (std::string(wm) != "openbox") options.windowManagerName = wm;
    testsupport::DesktopHarness desktop(options);
    ASSERT_TRUE(desktop.ok()) << desktop.error();
    auto windowOnTop = [&](const char* title) {
      auto r = desktop.run({"xdotool", "getactivewindow", "getwindowname"});
      return r.out.find(title) != std::string::npos;
    };
    desktop.spawn({"/usr/bin/python3", kSolidWindow, "behind", "c81e1e"});
    ASSERT_TRUE(waitFor([&] { return windowOnTop("behind"); }, 10)) << "the first window did not come up";
    desktop.spawn({"/usr/bin/python3", kSolidWindow, "front", "1e1ec8"});
    ASSERT_TRUE(waitFor([&] { return windowOnTop("front"); }, 10)) << "the second window did not come up";
    Session session(desktop, kWidth, kHeight);
    Shot without;  // once maximised and drawn
    waitFor([&] {
      without = session.screenshot();
      return near(without.at(kWidth / 2, kHeight / 2), kBlue[0], kBlue[1], kBlue[2]);
    }, 5);
    ASSERT_TRUE(near(without.at(kWidth / 2, kHeight / 2), kBlue[0], kBlue[1], kBlue[2]))
        << "the front window does not fill the screen's middle: " << describe(without.at(kWidth / 2, kHeight / 2));
    EXPECT_FALSE(glowShows(without));
    EXPECT_FALSE(pillShows(without));

    session.writeState({{"state", "active"}, {"step", "on " + std::string(wm)}});
    session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
    ASSERT_TRUE(session.waitReady()) << session.errors();
    EXPECT_EQ(session.output(), "{\"overlay_ready\":\"visible\"}\n");
    Shot with;
    waitFor([&] {
      with = session.screenshot();
      return glowShows(with) && pillShows(with);
    }, 3);
    EXPECT_TRUE(glowShows(with)) << "no glow over the maximised window";
    EXPECT_TRUE(pillShows(with)) << "no status pill over the maximised window";

    // The window behind comes to the front: the overlay is over it again (within a tick; a
    // loaded machine may show it later, so only a deadline here).
    ASSERT_EQ(desktop.run({"xdotool", "search", "--name", "^behind$", "windowactivate", "--sync"}).status, 0);
    Shot raised;
    waitFor([&] {
      raised = session.screenshot();
      return near(raised.at(kWidth / 2, kHeight / 2), kRed[0], kRed[1], kRed[2]) && glowShows(raised) &&
             pillShows(raised);
    }, 2);
    EXPECT_TRUE(near(raised.at(kWidth / 2, kHeight / 2), kRed[0], kRed[1], kRed[2])) << "the window was not raised: " << describe(raised.at(kWidth / 2, kHeight / 2));
    EXPECT_TRUE(glowShows(raised)) << "no glow over the raised window";
    EXPECT_TRUE(pillShows(raised)) << "no status pill over the raised window";
    EXPECT_TRUE(session.running());
  }
}

}  // namespace
}  // namespace overlaydesktop
