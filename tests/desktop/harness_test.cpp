#include <gtest/gtest.h>

#include "tests/support/desktop_harness.h"

using testsupport::DesktopHarness;
using testsupport::DesktopOptions;

TEST(DesktopHarness, StartsADisplayWithAWindowManagerAndStopsIt) {
  if (!DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  std::string display;
  {
    DesktopHarness desktop;
    ASSERT_TRUE(desktop.ok()) << desktop.error();
    display = desktop.display();
    auto wm = desktop.run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    EXPECT_EQ(wm.status, 0);
    EXPECT_NE(wm.out.find("window id"), std::string::npos);
  }
  // Gone with the harness.
  auto after = testsupport::runBinary("/usr/bin/xdpyinfo", {}, {{"DISPLAY", display}}, 5);
  EXPECT_NE(after.status, 0);
}

TEST(DesktopHarness, NestedDisplayAndAccessibilityBus) {
  if (!DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  DesktopOptions o;
  o.nested = true;
  o.accessibility = true;
  DesktopHarness desktop(o);
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  EXPECT_NE(desktop.display(), desktop.outerDisplay());
  auto bus = desktop.run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                          "org.a11y.Bus.GetAddress"});
  EXPECT_EQ(bus.status, 0) << bus.err;
  // Programs run on the inner display, whose devices are Xephyr's own.
  auto devices = desktop.run({"xinput", "list", "--name-only"});
  ASSERT_EQ(devices.status, 0) << devices.err;
  EXPECT_NE(devices.out.find("Xephyr virtual mouse"), std::string::npos) << devices.out;
}
