#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/desktop_harness.h"

using testsupport::DesktopHarness;
using testsupport::DesktopOptions;

namespace {
// Gone, or a zombie nobody has reaped yet.
bool processGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.empty()) return true;
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}
}  // namespace

TEST(DesktopHarness, StartsADisplayWithAWindowManagerAndStopsIt) {
  if (!DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  pid_t server = -1;
  {
    DesktopHarness desktop;
    ASSERT_TRUE(desktop.ok()) << desktop.error();
    server = desktop.serverPid();
    ASSERT_GT(server, 1);
    EXPECT_FALSE(processGone(server));
    auto wm = desktop.run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    EXPECT_EQ(wm.status, 0);
    EXPECT_NE(wm.out.find("window id"), std::string::npos);
  }
  // Gone with the harness. (Its display number may already serve another test's server.)
  EXPECT_TRUE(processGone(server));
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
