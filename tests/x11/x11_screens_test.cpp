// Screens of an X desktop split into several monitors: primary first, frames and visible frames
// in desktop coordinates (origin at the primary monitor's bottom-left corner, y up), and changes
// made while the application runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11/desktop_services.h"
#include "platform/linux/linux_system.h"
#include "platform/x11/x_connection.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/shared_desktop.h"

#include <X11/Xatom.h>

namespace platform {
// Readable failures.
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}
}  // namespace platform

namespace {

using platform::Rect;
using platform::linux_impl::XConnection;

constexpr int kWidth = 2560;
constexpr int kHeight = 1024;

// A rectangle in X root coordinates (top left, y down).
struct Box {
  long x, y, w, h;
};

struct Monitor {
  Box box;
  bool primary;
};

struct Layout {
  const char* what;
  std::vector<Monitor> monitors;
};

const Layout kRightPrimary{"right one primary", {{{0, 0, 1280, 1024}, false}, {{1280, 0, 1280, 800}, true}}};
const Layout kLeftPrimary{"left one primary", {{{0, 0, 1280, 1024}, true}, {{1280, 0, 1280, 800}, false}}};
const Layout kLeftPrimaryRightLower{"left one primary, right one lower by 100",
                                    {{{0, 0, 1280, 1024}, true}, {{1280, 100, 1280, 800}, false}}};
const Layout kBottomsAligned{"right one primary, lower by 224", {{{0, 0, 1280, 1024}, false}, {{1280, 224, 1280, 800}, true}}};
const Layout kOnlyTheLeftOne{"only the left one", {{{0, 0, 1280, 1024}, true}}};
const Layout kOneAboveTheOther{"lower one primary, the other above it", {{{0, 512, 1280, 512}, true}, {{0, 0, 1600, 512}, false}}};

Box primaryOf(const Layout& layout) {
  for (const Monitor& m : layout.monitors) {
    if (m.primary) return m.box;
  }
  return layout.monitors.front().box;
}

// x_up = x - primary.x, y_up = primary.y + primary.h - (y + h).
Rect desktopRect(Box r, Box primary) {
  return {static_cast<double>(r.x - primary.x), static_cast<double>(primary.y + primary.h - (r.y + r.h)),
          static_cast<double>(r.w), static_cast<double>(r.h)};
}

Box intersect(Box a, Box b) {
  const long x0 = std::max(a.x, b.x);
  const long y0 = std::max(a.y, b.y);
  const long x1 = std::min(a.x + a.w, b.x + b.w);
  const long y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

struct Expected {
  Rect frame;
  Rect visibleFrame;
};

// The layout's monitor at that index, wherever it stands in the list.
Expected expectedMonitor(const Layout& layout, std::optional<Box> workArea, size_t index) {
  const Box box = layout.monitors.at(index).box;
  const Box visible = workArea ? intersect(box, *workArea) : box;
  return {desktopRect(box, primaryOf(layout)), desktopRect(visible, primaryOf(layout))};
}

// Primary first, then the others in the order they were made.
std::vector<Expected> expectedScreens(const Layout& layout, std::optional<Box> workArea) {
  const Box primary = primaryOf(layout);
  std::vector<Monitor> ordered = layout.monitors;
  std::stable_partition(ordered.begin(), ordered.end(), [](const Monitor& m) { return m.primary; });
  std::vector<Expected> out;
  for (const Monitor& m : ordered) {
    const Box visible = workArea ? intersect(m.box, *workArea) : m.box;
    out.push_back({desktopRect(m.box, primary), desktopRect(visible, primary)});
  }
  return out;
}

// The X11 application of this process on the desktop's display.
struct App {
  App() : x(XConnection::open()) {
    if (x) app = platform::linux_impl::makeX11Application(x, clock, processes);
  }
  ~App() {
    app.reset();
    x.reset();
  }
  // Runs the application's run loop for a moment.
  void runFor(double seconds) { app->runUntilDate(clock.absoluteTime() + seconds); }

  platform::linux_impl::LinuxClock clock;
  platform::linux_impl::LinuxProcesses processes;
  std::shared_ptr<XConnection> x;
  std::unique_ptr<platform::Application> app;
};

std::string describe(const std::vector<std::shared_ptr<platform::Screen>>& screens) {
  std::ostringstream os;
  for (const auto& s : screens) os << "frame " << s->frame() << " visible " << s->visibleFrame() << "; ";
  return os.str();
}

bool screensAre(const std::vector<std::shared_ptr<platform::Screen>>& screens, const std::vector<Expected>& want) {
  if (screens.size() != want.size()) return false;
  for (size_t i = 0; i < want.size(); ++i) {
    if (screens[i]->frame() != want[i].frame || screens[i]->visibleFrame() != want[i].visibleFrame) return false;
  }
  return true;
}

void expectScreens(const std::vector<std::shared_ptr<platform::Screen>>& screens, const std::vector<Expected>& want) {
  ASSERT_EQ(screens.size(), want.size()) << describe(screens);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("screen " + std::to_string(i));
    EXPECT_EQ(screens[i]->frame(), want[i].frame);
    EXPECT_EQ(screens[i]->visibleFrame(), want[i].visibleFrame);
  }
}

// One desktop for the suite, split into monitors with xrandr; without a window manager the test
// publishes the work area itself, as one would.
class X11ScreensTest : public testsupport::SharedDesktopTest<testsupport::DesktopOptions{
                           .width = kWidth, .height = kHeight, .windowManager = false}> {
 protected:
  static void SetUpTestSuite() {
    SharedDesktopTest::SetUpTestSuite();
    if (started()) ::setenv("DISPLAY", desktop().display().c_str(), 1);
  }
  void SetUp() override {
    SharedDesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(desktop().run({"xrandr", "--version"}).status, 0) << "xrandr is not installed";
    removeWorkArea();
  }

  // Replaces the monitors by the layout's, leaving those that stay the same alone. The first
  // takes the server's one output, so that the output's own monitor goes and only the layout's
  // remain; the others have no output, like the parts of one wide output split in two.
  static void setMonitors(const Layout& layout) {
    const char* names[] = {"A", "B", "C"};
    for (size_t i = 0; i < 3; ++i) {
      const bool same = i < applied_.size() && i < layout.monitors.size() &&
                        sameMonitor(applied_[i], layout.monitors[i]);
      if (!same) desktop().run({"xrandr", "--delmonitor", names[i]});
    }
    for (size_t i = 0; i < layout.monitors.size(); ++i) {
      if (i < applied_.size() && sameMonitor(applied_[i], layout.monitors[i])) continue;
      const Box b = layout.monitors[i].box;
      std::ostringstream geometry;
      geometry << b.w << "/" << b.w / 4 << "x" << b.h << "/" << b.h / 4 << "+" << b.x << "+" << b.y;
      const std::string name = std::string(layout.monitors[i].primary ? "*" : "") + names[i];
      auto r = desktop().run({"xrandr", "--setmonitor", name, geometry.str(), i == 0 ? "screen" : "none"});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    applied_ = layout.monitors;
    auto list = desktop().run({"xrandr", "--listmonitors"});
    ASSERT_NE(list.out.find("Monitors: " + std::to_string(layout.monitors.size())), std::string::npos) << list.out;
  }
  static bool sameMonitor(const Monitor& a, const Monitor& b) {
    return a.box.x == b.box.x && a.box.y == b.box.y && a.box.w == b.box.w && a.box.h == b.box.h &&
           a.primary == b.primary;
  }

  static void setWorkAreas(const std::vector<Box>& areas, long currentDesktop = 0) {
    std::string value;
    for (const Box& a : areas) {
      for (long v : {a.x, a.y, a.w, a.h}) value += (value.empty() ? "" : ",") + std::to_string(v);
    }
    ASSERT_EQ(desktop().run({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", value}).status, 0);
    ASSERT_EQ(desktop()
                  .run({"xprop", "-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set", "_NET_CURRENT_DESKTOP",
                        std::to_string(currentDesktop)})
                  .status,
              0);
  }
  static void removeWorkArea() {
    desktop().run({"xprop", "-root", "-remove", "_NET_WORKAREA"});
    desktop().run({"xprop", "-root", "-remove", "_NET_CURRENT_DESKTOP"});
  }

 private:
  static inline std::vector<Monitor> applied_;
};

TEST_F(X11ScreensTest, PrimaryFirstAndEveryFrameInDesktopCoordinates) {
  const Box topAndBottomBars{0, 30, kWidth, kHeight - 60};
  const Box leftDock{64, 0, kWidth - 64, kHeight};
  for (const Layout* layout : {&kRightPrimary, &kLeftPrimary, &kBottomsAligned, &kOneAboveTheOther}) {
    SCOPED_TRACE(layout->what);
    ASSERT_NO_FATAL_FAILURE(setMonitors(*layout));
    for (std::optional<Box> area : {std::optional<Box>{}, std::optional<Box>{topAndBottomBars},
                                    std::optional<Box>{leftDock}}) {
      SCOPED_TRACE(area ? "with a work area" : "without a work area");
      if (area) {
        ASSERT_NO_FATAL_FAILURE(setWorkAreas({*area}));
      } else {
        removeWorkArea();
      }
      App a;
      ASSERT_TRUE(a.app);
      expectScreens(a.app->screens(), expectedScreens(*layout, area));
    }
  }
}

TEST_F(X11ScreensTest, VisibleFrameUsesTheCurrentDesktopsWorkArea) {
  ASSERT_NO_FATAL_FAILURE(setMonitors(kRightPrimary));
  const Box first{0, 0, kWidth, kHeight - 40};
  const Box second{0, 100, kWidth, kHeight - 100};
  ASSERT_NO_FATAL_FAILURE(setWorkAreas({first, second}, 1));
  App a;
  ASSERT_TRUE(a.app);
  expectScreens(a.app->screens(), expectedScreens(kRightPrimary, second));
}

// The values may be kept between reads, but a change made while the application runs shows
// once its run loop has run for a moment, in the list and in the screens already handed out;
// those stay the monitor they were handed out for, wherever it now stands in the list.
TEST_F(X11ScreensTest, ChangesMadeWhileRunningAreFollowed) {
  ASSERT_NO_FATAL_FAILURE(setMonitors(kRightPrimary));
  App a;
  ASSERT_TRUE(a.app);
  a.runFor(0.05);
  auto held = a.app->screens();
  expectScreens(held, expectedScreens(kRightPrimary, std::nullopt));

  const auto followed = [&](const std::vector<Expected>& want) {
    for (int i = 0; i < 40; ++i) {
      a.runFor(0.05);
      if (screensAre(a.app->screens(), want)) return true;
    }
    return false;
  };

  struct Step {
    const char* what;
    const Layout* layout;
    std::optional<Box> workArea;
  };
  const Box bottomBar{0, 0, kWidth, kHeight - 48};
  for (const Step& step : {Step{"primary moved to the left monitor", &kLeftPrimary, std::nullopt},
                           Step{"work area published", &kLeftPrimary, bottomBar},
                           Step{"only the monitor without an output moved", &kLeftPrimaryRightLower, bottomBar},
                           Step{"primary moved to the lowered right monitor", &kBottomsAligned, bottomBar},
                           Step{"work area withdrawn", &kBottomsAligned, std::nullopt},
                           Step{"monitors stacked", &kOneAboveTheOther, std::nullopt}}) {
    SCOPED_TRACE(step.what);
    ASSERT_NO_FATAL_FAILURE(setMonitors(*step.layout));
    if (step.workArea) {
      ASSERT_NO_FATAL_FAILURE(setWorkAreas({*step.workArea}));
    } else {
      removeWorkArea();
    }
    const auto want = expectedScreens(*step.layout, step.workArea);
    EXPECT_TRUE(followed(want)) << "now: " << describe(a.app->screens());
    // The screens handed out before the change read their own monitor's new values: the one
    // that was primary at first (B), then the other (A).
    ASSERT_EQ(held.size(), 2u);
    for (auto [screen, index] : {std::pair{held[0], size_t{1}}, std::pair{held[1], size_t{0}}}) {
      const Expected own = expectedMonitor(*step.layout, step.workArea, index);
      EXPECT_EQ(screen->frame(), own.frame) << "monitor " << index;
      EXPECT_EQ(screen->visibleFrame(), own.visibleFrame) << "monitor " << index;
    }
  }
}

TEST_F(X11ScreensTest, AScreenWhoseMonitorWentAwayReadsTheFirstMonitor) {
  ASSERT_NO_FATAL_FAILURE(setMonitors(kRightPrimary));
  App a;
  ASSERT_TRUE(a.app);
  auto held = a.app->screens();
  ASSERT_EQ(held.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(setMonitors(kOnlyTheLeftOne));
  const Expected left = expectedMonitor(kOnlyTheLeftOne, std::nullopt, 0);
  bool followed = false;
  for (int i = 0; i < 40 && !followed; ++i) {
    a.runFor(0.05);
    followed = held[0]->frame() == left.frame;
  }
  EXPECT_TRUE(followed) << "the screen of the monitor removed reads " << held[0]->frame();
  EXPECT_EQ(held[1]->frame(), left.frame);
}

// Desktop coordinates count points: with two pixels to the point every frame is half as large
// and its origin half as far from the primary monitor's.
TEST_F(X11ScreensTest, FramesCountPointsOfTheDesktopsScale) {
  ASSERT_NO_FATAL_FAILURE(setMonitors(kBottomsAligned));
  const Box bars{0, 30, kWidth, kHeight - 60};
  ASSERT_NO_FATAL_FAILURE(setWorkAreas({bars}));
  ::setenv("WATCHPANE_SCALE", "2", 1);
  App a;
  ::unsetenv("WATCHPANE_SCALE");
  ASSERT_TRUE(a.app);
  std::vector<Expected> want = expectedScreens(kBottomsAligned, bars);
  for (Expected& e : want) {
    for (Rect* r : {&e.frame, &e.visibleFrame}) *r = {r->x / 2, r->y / 2, r->width / 2, r->height / 2};
  }
  expectScreens(a.app->screens(), want);
}

// With a window manager the work area is its own: openbox takes a dock's strut out of it.
TEST(X11ScreensWithWindowManager, VisibleFrameFollowsTheWindowManagersWorkArea) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopOptions options;
  options.width = kWidth;
  options.height = kHeight;
  testsupport::DesktopHarness desktop(options);
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  ::setenv("DISPLAY", desktop.display().c_str(), 1);
  ASSERT_EQ(desktop.run({"xrandr", "--setmonitor", "*B", "1280/320x800/200+1280+0", "none"}).status, 0);
  ASSERT_EQ(desktop.run({"xrandr", "--setmonitor", "A", "1280/320x1024/256+0+0", "screen"}).status, 0);

  // A dock along the top edge, 40 pixels high, over the whole width.
  Display* d = XOpenDisplay(desktop.display().c_str());
  ASSERT_NE(d, nullptr);
  const Window root = DefaultRootWindow(d);
  XSetWindowAttributes attrs{};
  const Window dock = XCreateWindow(d, root, 0, 0, kWidth, 40, 0, CopyFromParent, InputOutput, CopyFromParent, 0, &attrs);
  const Atom dockType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dockType), 1);
  XMapWindow(d, dock);
  XFlush(d);
  // The strut is set once the window manager manages the dock, so that it reads it then
  // whatever state its start-up was in when the window appeared.
  std::ostringstream id;
  id << std::hex << "0x" << dock;
  // A window mapped while the window manager is still starting may slip past it: map it again.
  bool managed = false;
  for (int i = 0; i < 120 && !managed; ++i) {
    managed = desktop.run({"xprop", "-root", "_NET_CLIENT_LIST"}).out.find(id.str()) != std::string::npos;
    if (managed) break;
    if (i % 30 == 29) {
      XUnmapWindow(d, dock);
      XMapWindow(d, dock);
      XFlush(d);
    }
    desktop.run({"sleep", "0.05"});
  }
  ASSERT_TRUE(managed) << "the window manager does not manage the dock";
  const long strut[12] = {0, 0, 40, 0, 0, 0, 0, 0, 0, kWidth - 1, 0, 0};
  XChangeProperty(d, dock, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 12);
  XFlush(d);

  const Box wanted{0, 40, kWidth, kHeight - 40};
  bool published = false;
  for (int i = 0; i < 100 && !published; ++i) {
    auto r = desktop.run({"xprop", "-root", "_NET_WORKAREA"});
    published = r.out.find("= 0, 40, 2560, 984") != std::string::npos;
    if (!published) desktop.run({"sleep", "0.05"});
  }
  ASSERT_TRUE(published) << desktop.run({"xprop", "-root", "_NET_WORKAREA"}).out;
  {
    App a;
    ASSERT_TRUE(a.app);
    expectScreens(a.app->screens(), expectedScreens(kRightPrimary, wanted));
  }
  XCloseDisplay(d);
}

}  // namespace
