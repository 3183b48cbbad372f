// watchpane doctor on headless desktops that have, or lack, what the programs need.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/desktop_harness.h"
#include "tests/support/run_binary.h"

namespace {

struct Report {
  int status = -1;
  std::map<std::string, std::string> statuses;  // check name -> status
  std::map<std::string, std::string> details;
  bool ready = false;
  std::string raw;
  nlohmann::json json;
};

Report doctor(testsupport::DesktopHarness& desk) {
  // The test's own environment must not point at another accessibility bus.
  auto r = desk.run({testsupport::binaryPath("watchpane"), "doctor", "--json"}, 20,
                    {{"-AT_SPI_BUS_ADDRESS", ""},
                     {"-WATCHPANE_SCALE", ""},
                     {"-GDK_SCALE", ""},
                     {"WATCHPANE_INPUT_ROOT", "/nonexistent"}});
  Report report;
  report.status = r.status;
  report.raw = r.out + r.err;
  EXPECT_EQ(r.err, "");
  auto json = nlohmann::json::parse(r.out, nullptr, false);
  if (!json.is_object()) return report;
  report.json = json;
  report.ready = json.value("ready", false);
  for (const auto& check : json["checks"]) {
    report.statuses[check["name"]] = check["status"];
    report.details[check["name"]] = check["detail"];
  }
  return report;
}

bool a11yBusOwned(testsupport::DesktopHarness& desk) {
  auto r = desk.run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"});
  return r.out.find("boolean true") != std::string::npos;
}

// Sets the session's accessibility switch, as a desktop's settings do; the session's own bus
// launcher keeps it in memory, so it does not outlive the test's desktop.
void setAccessibilitySwitch(testsupport::DesktopHarness& desk, bool on) {
  auto r = desk.run({"dbus-send", "--session", "--print-reply", "--type=method_call", "--dest=org.a11y.Bus",
                     "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                     "string:IsEnabled", std::string("variant:boolean:") + (on ? "true" : "false")});
  ASSERT_EQ(r.status, 0) << r.err;
}

class DoctorDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  }
};

TEST_F(DoctorDesktop, ReadyWithAWindowManagerAndTheAccessibilityBus) {
  testsupport::DesktopOptions options;
  options.accessibility = true;
  testsupport::DesktopHarness desk(options);
  ASSERT_TRUE(desk.ok()) << desk.error();
  // The switch only notes what Chromium, Electron and Qt miss: ready either way.
  for (const auto& [on, status] : {std::pair{true, "ok"}, std::pair{false, "note"}}) {
    SCOPED_TRACE(on ? "switch on" : "switch off");
    setAccessibilitySwitch(desk, on);
    Report r = doctor(desk);
    EXPECT_EQ(r.status, 0) << r.raw;
    EXPECT_TRUE(r.ready) << r.raw;
    EXPECT_EQ(r.statuses, (std::map<std::string, std::string>{{"display", "ok"},
                                                               {"input_extensions", "ok"},
                                                               {"input_provenance", "note"},
                                                               {"window_manager", "ok"},
                                                               {"compositor", "note"},
                                                               {"accessibility", "ok"},
                                                               {"accessibility_switch", status},
                                                               {"scale_factor", "ok"}, {"session", "ok"}}))
        << r.raw;
    EXPECT_EQ(r.details["display"], "X display " + desk.display() + " answers");
    EXPECT_EQ(r.details["window_manager"], "Openbox, keeping every EWMH hint used");
  }
}

TEST_F(DoctorDesktop, WithoutTheAccessibilityBusFailsAndStartsNone) {
  testsupport::DesktopHarness desk;
  ASSERT_TRUE(desk.ok()) << desk.error();
  Report r = doctor(desk);
  EXPECT_EQ(r.status, 1) << r.raw;
  EXPECT_FALSE(r.ready);
  EXPECT_EQ(r.statuses["accessibility"], "fail") << r.raw;
  EXPECT_EQ(r.details["accessibility"].rfind("no accessibility bus is running", 0), 0u) << r.raw;
  EXPECT_EQ(r.statuses["display"], "ok");
  EXPECT_EQ(r.statuses["window_manager"], "ok");
  // The session bus could start the accessibility bus on request; doctor never asks it to.
  EXPECT_FALSE(a11yBusOwned(desk));
}

TEST_F(DoctorDesktop, WithoutAWindowManagerFailsThatCheckAndSeesTheCompositor) {
  testsupport::DesktopOptions options;
  options.windowManager = false;
  options.compositor = true;
  options.accessibility = true;
  testsupport::DesktopHarness desk(options);
  ASSERT_TRUE(desk.ok()) << desk.error();
  Report r = doctor(desk);
  EXPECT_EQ(r.status, 1) << r.raw;
  EXPECT_EQ(r.statuses["window_manager"], "fail") << r.raw;
  EXPECT_EQ(r.statuses["compositor"], "ok") << r.raw;
  EXPECT_EQ(r.statuses["accessibility"], "ok") << r.raw;

  // The desktop's own density, as the overlay reads it at start.
  auto xrdb = desk.run({"/bin/sh", "-c", "echo 'Xft.dpi: 192' | xrdb -merge"});
  ASSERT_EQ(xrdb.status, 0) << xrdb.err;
  r = doctor(desk);
  EXPECT_EQ(r.details["scale_factor"], "2 pixels per point (Xft.dpi=192)") << r.raw;
}

// The harness's headless sway, with the accessibility bus, its output at scale 2, no X at all:
// everything the overlay and rowpeek need there, and nothing of X's.
TEST(DoctorOnSway, ReadyWithTheOutputsScaleAndNothingOfX) {
  if (!testsupport::DesktopHarness::swayInstalled()) GTEST_SKIP() << "sway is not installed";
  testsupport::DesktopOptions options;
  options.wayland = true;
  options.accessibility = true;
  testsupport::DesktopHarness desk(options);
  ASSERT_TRUE(desk.ok()) << desk.error();
  ASSERT_EQ(desk.run({"swaymsg", "output", "HEADLESS-1", "scale", "2"}).status, 0);
  setAccessibilitySwitch(desk, true);
  Report r = doctor(desk);
  EXPECT_EQ(r.status, 0) << r.raw;
  EXPECT_TRUE(r.ready) << r.raw;
  EXPECT_EQ(r.statuses, (std::map<std::string, std::string>{{"session", "ok"},
                                                             {"display", "ok"},
                                                             {"panels", "ok"},
                                                             {"input_provenance", "note"},
                                                             {"compositor", "ok"},
                                                             {"accessibility", "ok"},
                                                             {"accessibility_switch", "ok"},
                                                             {"scale_factor", "ok"},
                                                             {"windows", "ok"}}))
      << r.raw;
  EXPECT_NE(r.details["display"].find("output HEADLESS-1 (720 x 450 points at scale 2)"), std::string::npos) << r.raw;
  EXPECT_EQ(r.details["scale_factor"], "2 pixels per point (the scale of output HEADLESS-1)") << r.raw;
  EXPECT_EQ(r.json.value("scale", 0.0), 2.0) << r.raw;
  EXPECT_EQ(r.json.value("session", ""), "wayland");
  EXPECT_EQ(r.json.value("input_mode", ""), "idle_signal");
  for (const char* x : {"X only", "XTEST", "XInput", "X display", "X11", "EWMH"}) {
    EXPECT_EQ(r.raw.find(x), std::string::npos) << x << " in " << r.raw;
  }
}

}  // namespace
