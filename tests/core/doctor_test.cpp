// doctor over an in-memory desktop: which check says what, the exit status, the two forms.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/fake/fake_desktop.h"
#include "watchpane/core/doctor.h"
#include "watchpane/core/entry.h"

namespace coretest {
namespace {

using platform::AccessibilityBusSource;
using watchpane::CheckStatus;

const std::vector<std::string> kAllHints = {"_NET_ACTIVE_WINDOW",   "_NET_CLIENT_LIST",     "_NET_CLIENT_LIST_STACKING",
                                            "_NET_WORKAREA",        "_NET_CURRENT_DESKTOP", "_NET_FRAME_EXTENTS"};

// A desktop where everything is there: X with both extensions, a window manager keeping every
// hint, a compositor, readable kernel devices, the accessibility bus and its registry.
void giveEverything(platform::fake::FakeDiagnostics& d) {
  d.displayFacts = {":7", true, true, true, true, "Openbox", kAllHints, true};
  d.bus = {AccessibilityBusSource::RootWindowProperty, true};
  d.kernel = {"/dev/input", 3, 3, 3, 0, true};
}

std::map<std::string, CheckStatus> statuses(const std::vector<watchpane::DoctorCheck>& checks) {
  std::map<std::string, CheckStatus> out;
  for (const auto& c : checks) out[c.name] = c.status;
  return out;
}

const watchpane::DoctorCheck& find(const std::vector<watchpane::DoctorCheck>& checks, const std::string& name) {
  for (const auto& c : checks) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("no check " + name);
}

struct DesktopCase {
  const char* what;
  void (*change)(platform::fake::FakeDiagnostics&);
  std::string check;       // the check the change is about
  CheckStatus status;      // what it then says
  bool ready;              // and whether the desktop is still ready
  std::string detailPart;  // a piece of its detail
  std::string fixPart;     // a piece of its fix; empty: no fix
};

const DesktopCase kCases[] = {
    {"everything", [](auto&) {}, "accessibility", CheckStatus::Ok, true, "root window's AT_SPI_BUS", ""},
    {"no DISPLAY", [](auto& d) { d.displayFacts = {}; }, "display", CheckStatus::Fail, false, "DISPLAY is not set",
     "DISPLAY set"},
    {"display not answering", [](auto& d) {
       d.displayFacts = {};
       d.displayFacts.name = ":9";
     }, "display", CheckStatus::Fail, false,
     ":9 does not answer", "X session"},
    {"no XInput 2.2", [](auto& d) { d.displayFacts.xinput22 = false; }, "input_extensions", CheckStatus::Fail, false,
     "XInput2 2.2 is missing", "XInput 2.2"},
    {"no XTEST", [](auto& d) { d.displayFacts.xtest = false; }, "input_extensions", CheckStatus::Fail, false,
     "XTEST is missing", "XTEST"},
    {"kernel devices unreadable", [](auto& d) { d.kernel = {"/dev/input", 4, 0}; }, "input_provenance",
     CheckStatus::Note, true, "X only: none of the 4 event devices", "input group"},
    {"only a gamepad readable", [](auto& d) { d.kernel = {"/dev/input", 4, 1, 1, 0, false}; }, "input_provenance",
     CheckStatus::Note, true, "include no physical keyboard and pointing device", "input group"},
    {"no kernel devices", [](auto& d) { d.kernel = {"/dev/input", 0, 0}; }, "input_provenance", CheckStatus::Note, true,
     "X only: no event devices in /dev/input", ""},
    {"some kernel devices readable", [](auto& d) { d.kernel = {"/r/dev/input", 5, 3, 2, 1, true}; }, "input_provenance",
     CheckStatus::Ok, true, "3 of 5 event devices in /r/dev/input read (2 physical, 1 software)", ""},
    {"a device sysfs does not place", [](auto& d) { d.kernel = {"/dev/input", 2, 2, 1, 0, true}; }, "input_provenance",
     CheckStatus::Ok, true, "(1 physical, 0 software, 1 that sysfs does not place)", ""},
    {"no window manager", [](auto& d) { d.displayFacts.windowManager = false; }, "window_manager", CheckStatus::Fail,
     false, "_NET_SUPPORTING_WM_CHECK", "EWMH"},
    {"no _NET_ACTIVE_WINDOW", [](auto& d) { d.displayFacts.supported = {"_NET_CLIENT_LIST"}; }, "window_manager",
     CheckStatus::Fail, false, "Openbox does not keep _NET_ACTIVE_WINDOW:", "EWMH"},
    {"no _NET_WORKAREA",
     [](auto& d) {
       d.displayFacts.supported = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
                                   "_NET_CURRENT_DESKTOP", "_NET_FRAME_EXTENTS"};
     },
     "window_manager", CheckStatus::Note, true, "does not keep _NET_WORKAREA (", ""},
    {"no compositor", [](auto& d) { d.displayFacts.compositor = false; }, "compositor", CheckStatus::Note, true,
     "over black", "compositing manager"},
    {"no accessibility bus", [](auto& d) { d.bus = {}; }, "accessibility", CheckStatus::Fail, false,
     "no accessibility bus is running", "toolkit-accessibility true"},
    {"registry silent",
     [](auto& d) { d.bus = {AccessibilityBusSource::EnvironmentVariable, false}; }, "accessibility", CheckStatus::Fail,
     false, "named by AT_SPI_BUS_ADDRESS but its registry does not answer", "at-spi2-registryd"},
    {"bus from the session bus", [](auto& d) { d.bus = {AccessibilityBusSource::SessionBus, true}; }, "accessibility",
     CheckStatus::Ok, true, "org.a11y.Bus on the session bus", ""},
    {"scale 2", [](auto& d) { d.scaleFacts = {2, "GDK_SCALE=2"}; }, "scale_factor", CheckStatus::Ok, true,
     "2 pixels per point (GDK_SCALE=2)", ""},
    {"scale 1.5", [](auto& d) { d.scaleFacts = {1.5, "Xft.dpi=144"}; }, "scale_factor", CheckStatus::Ok, true,
     "1.5 pixels per point (Xft.dpi=144)", ""},
};

TEST(Doctor, EachCheckSaysWhatWasFoundAndWhatToDo) {
  for (const auto& c : kCases) {
    platform::fake::FakeDesktop desk;
    giveEverything(desk.diagnostics);
    c.change(desk.diagnostics);
    const auto checks = watchpane::checkDesktop(desk.diagnostics);
    const auto& check = find(checks, c.check);
    EXPECT_EQ(check.status, c.status) << c.what;
    EXPECT_NE(check.detail.find(c.detailPart), std::string::npos) << c.what << ": " << check.detail;
    if (c.fixPart.empty()) {
      EXPECT_EQ(check.fix, "") << c.what;
    } else {
      EXPECT_NE(check.fix.find(c.fixPart), std::string::npos) << c.what << ": " << check.fix;
    }
    EXPECT_EQ(watchpane::desktopReady(checks), c.ready) << c.what;
    // The change touches only its own check, except that without a display the checks that
    // need one are skipped.
    for (const auto& [name, status] : statuses(checks)) {
      if (name == c.check) continue;
      if (!desk.diagnostics.displayFacts.reachable &&
          (name == "input_extensions" || name == "window_manager" || name == "compositor")) {
        EXPECT_EQ(status, CheckStatus::Skipped) << c.what << ": " << name;
      } else {
        EXPECT_EQ(status, CheckStatus::Ok) << c.what << ": " << name;
      }
    }
  }
}

TEST(Doctor, ChecksComeInTheirOrder) {
  platform::fake::FakeDesktop desk;
  const auto checks = watchpane::checkDesktop(desk.diagnostics);
  std::vector<std::string> names;
  for (const auto& c : checks) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"display", "input_extensions", "input_provenance", "window_manager",
                                             "compositor", "accessibility", "scale_factor", "session"}));
}

TEST(Doctor, SessionSaysWhichDesktopAndWhichSignalTellsOfThePerson) {
  struct Case {
    platform::SessionFacts facts;
    CheckStatus status;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {{"x11", "", false, "", ""}, CheckStatus::Ok, {"X11"}},
      {{"wayland", "wayland-1", true, "kernel devices", ""}, CheckStatus::Ok,
       {"Wayland (wayland-1)", "layer-shell surfaces", "kernel's devices"}},
      {{"wayland", "wayland-0", true, "org_kde_kwin_idle", ""}, CheckStatus::Note,
       {"idle signal (org_kde_kwin_idle)", "any source counts", "refuse every click", "/dev/input"}},
      {{"wayland", "wayland-0", false, "org.gnome.Mutter.IdleMonitor", ""}, CheckStatus::Note,
       {"compatibility X server", "org.gnome.Mutter.IdleMonitor"}},
      {{"wayland", "wayland-0", true, "none", ""}, CheckStatus::Fail,
       {"nothing tells", "/dev/input", "ends at start-up with status 0 and no readiness line"}},
      {{"x11", "", false, "none", ""}, CheckStatus::Fail,
       {"X11", "neither XInput2 nor the MIT-SCREEN-SAVER idle time", "no readiness line", "XInput 2.2"}},
  };
  for (const Case& c : cases) {
    platform::fake::FakeDesktop desk;
    desk.diagnostics.sessionFacts = c.facts;
    const auto checks = watchpane::checkDesktop(desk.diagnostics);
    const auto& s = find(checks, "session");
    EXPECT_EQ(s.status, c.status) << c.facts.type << " " << c.facts.inputSignal;
    const std::string text = s.detail + " " + s.fix;
    for (const auto& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
  }
}

TEST(Doctor, WindowsLineOnlyInAWaylandSessionSaysWhetherTheApplicationInFrontCanBeTold) {
  struct Case {
    std::string type, windowList;
    std::optional<CheckStatus> status;  // none: no windows line at all
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"x11", "", std::nullopt, {}},
      {"wayland", "wlr-foreign-toplevel-management", CheckStatus::Ok, {"wlr-foreign-toplevel-management", "restore"}},
      {"wayland", "ext-foreign-toplevel-list", CheckStatus::Fail, {"neither which one is active", "sway"}},
      {"wayland", "", CheckStatus::Fail, {"lists no windows", "GNOME", "X11 session"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.windowList);
    platform::fake::FakeDesktop desk;
    giveEverything(desk.diagnostics);
    desk.diagnostics.sessionFacts = {c.type, "wayland-1", true, "kernel devices", c.windowList};
    const auto checks = watchpane::checkDesktop(desk.diagnostics);
    auto it = std::find_if(checks.begin(), checks.end(), [](const auto& k) { return k.name == "windows"; });
    if (!c.status) {
      EXPECT_EQ(it, checks.end());
      continue;
    }
    ASSERT_NE(it, checks.end());
    EXPECT_EQ(it - checks.begin(), static_cast<long>(checks.size()) - 1) << "after the session line";
    EXPECT_EQ(it->status, *c.status);
    EXPECT_EQ(watchpane::desktopReady(checks), *c.status == CheckStatus::Ok);
    const std::string text = it->detail + " " + it->fix;
    for (const auto& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
  }
}

TEST(Doctor, TextIsOneLinePerCheckWithItsFix) {
  platform::fake::FakeDesktop desk;
  giveEverything(desk.diagnostics);
  desk.diagnostics.bus = {};
  EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "doctor"}), 1);
  const std::string& text = desk.output.printed;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  EXPECT_EQ(text.rfind("ok    display: X display :7 answers.\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nFAIL  accessibility: no accessibility bus is running: rowpeek says ax_not_trusted and "
                      "snapshot reads no window titles. Fix: turn accessibility on"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nok    scale factor: 1 pixel per point (WATCHPANE_SCALE, GDK_SCALE and Xft.dpi unset).\n"), std::string::npos) << text;
  EXPECT_TRUE(desk.output.unbufferedWrites.empty());
}

TEST(Doctor, JsonIsOneObjectWithTheSameChecks) {
  platform::fake::FakeDesktop desk;
  giveEverything(desk.diagnostics);
  desk.diagnostics.displayFacts.compositor = false;
  EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "doctor", "--json"}), 0);
  const std::string& out = desk.output.printed;
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.find('\n'), out.size() - 1);
  auto report = common::parseJsonObject(out);
  ASSERT_TRUE(report) << out;
  EXPECT_EQ(report->at("ready"), true);
  const auto& checks = report->at("checks");
  ASSERT_EQ(checks.size(), 8u);
  EXPECT_EQ(checks[4].at("name"), "compositor");
  EXPECT_EQ(checks[4].at("status"), "note");
  EXPECT_TRUE(checks[4].contains("fix"));
  EXPECT_EQ(checks[0].at("status"), "ok");
  EXPECT_FALSE(checks[0].contains("fix"));
  // Sorted keys, as every JSON line of the program.
  EXPECT_EQ(out.rfind("{\"checks\":[{\"detail\":", 0), 0u) << out;
}

TEST(Doctor, NoDisplayFailsAndSkipsWhatNeedsOne) {
  platform::fake::FakeDesktop desk;
  desk.diagnostics.bus = {AccessibilityBusSource::SessionBus, true};
  EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "doctor", "--json"}), 1);
  auto report = common::parseJsonObject(desk.output.printed);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->at("ready"), false);
  EXPECT_EQ(report->at("checks")[0].at("status"), "fail");
  EXPECT_EQ(report->at("checks")[1].at("status"), "skip");
}

TEST(Doctor, AsksTheWindowManagerOnlyForTheHintsItJudges) {
  platform::fake::FakeDesktop desk;
  giveEverything(desk.diagnostics);
  desk.diagnostics.displayFacts.supported.push_back("_NET_WM_STATE");
  const auto checks = watchpane::checkDesktop(desk.diagnostics);
  EXPECT_EQ(find(checks, "window_manager").detail, "Openbox, keeping every EWMH hint used");
}

TEST(VersionAndHelp, PrintAndExitZero) {
  platform::fake::FakeDesktop desk;
  EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "--version"}), 0);
  EXPECT_EQ(desk.output.printed, std::string("watchpane ") + WP_VERSION + "\n");
  desk.output.printed.clear();
  EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "--help"}), 0);
  EXPECT_EQ(desk.output.printed.rfind("Usage: watchpane snapshot [TARGET_ID]\n", 0), 0u);
  for (const char* mode : {"snapshot", "restore", "overlay", "doctor"}) {
    EXPECT_NE(desk.output.printed.find(std::string("watchpane ") + mode), std::string::npos) << mode;
  }
  EXPECT_TRUE(desk.output.unbufferedWrites.empty());
}

}  // namespace
}  // namespace coretest
