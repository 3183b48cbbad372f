// doctor over an in-memory desktop: which check says what in each session, the exit status,
// the two forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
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

platform::KernelInputFacts kernel(const char* folder, int devices, int readable, int physical = 0, int software = 0,
                                  bool authority = false) {
  return {folder, devices, readable, physical, software, authority, "alice"};
}

// An X11 desktop where everything is there: X with both extensions, a window manager keeping
// every hint, a compositor, readable kernel devices, the accessibility bus and its registry.
void giveEverything(platform::fake::FakeDiagnostics& d) {
  d.displayFacts = {":7", true, true, true, true, "Openbox", kAllHints, true, std::nullopt};
  d.bus = {AccessibilityBusSource::RootWindowProperty, true, true, true};
  d.kernel = kernel("/dev/input", 3, 3, 3, 0, true);
}

// A Wayland desktop with the layer shell on one output at scale 2, no X display, the kernel's
// devices readable.
void giveWayland(platform::fake::FakeDiagnostics& d) {
  d.displayFacts = {};
  d.bus = {AccessibilityBusSource::SessionBus, true, true, true};
  d.kernel = kernel("/dev/input", 3, 3, 3, 0, true);
  d.sessionFacts = {"wayland", "wayland-1", true, "kernel devices", "wlr-foreign-toplevel-management",
                    {{"HEADLESS-1", 720, 450, 2}}, "", "foreign toplevel", "", ""};
}

const watchpane::DoctorCheck& find(const watchpane::DoctorReport& report, const std::string& name) {
  for (const auto& c : report.checks) {
    if (c.name == name) return c;
  }
  throw std::runtime_error("no check " + name);
}

std::vector<std::string> names(const watchpane::DoctorReport& report) {
  std::vector<std::string> out;
  for (const auto& c : report.checks) out.push_back(c.name);
  return out;
}

struct DesktopCase {
  const char* what;
  void (*give)(platform::fake::FakeDiagnostics&);
  void (*change)(platform::fake::FakeDiagnostics&);
  std::string check;                 // the check the change is about
  CheckStatus status;                // what it then says
  bool ready;                        // and whether the desktop is still ready
  std::vector<std::string> detail;   // pieces of its detail
  std::vector<std::string> fix;      // pieces of its fix; empty: no fix
  std::vector<std::string> alsoNot;  // checks that may say otherwise too
};

const DesktopCase kCases[] = {
    {"everything", giveEverything, [](auto&) {}, "accessibility", CheckStatus::Ok, true, {"root window's AT_SPI_BUS"}, {}, {}},
    {"X11 session", giveEverything, [](auto&) {}, "session", CheckStatus::Ok, true, {"X11 (DISPLAY :7)"}, {}, {}},
    {"X11 beside a WAYLAND_DISPLAY that does not answer", giveEverything,
     [](auto& d) { d.sessionFacts.waylandDisplay = "wayland-9"; }, "session", CheckStatus::Note, true,
     {"X11", "no compositor answers at WAYLAND_DISPLAY wayland-9", "only the input of X's own clients"},
     {"XDG_RUNTIME_DIR"}, {}},
    {"no DISPLAY", giveEverything, [](auto& d) { d.displayFacts = {}; }, "display", CheckStatus::Fail, false,
     {"DISPLAY is not set"}, {"DISPLAY set"}, {"session"}},
    {"neither display", giveEverything, [](auto& d) { d.displayFacts = {}; }, "session", CheckStatus::Fail, false,
     {"none: WAYLAND_DISPLAY is not set and DISPLAY is not set", "overlay exits at once"},
     {"WAYLAND_DISPLAY", "DISPLAY"}, {"display"}},
    {"display not answering", giveEverything,
     [](auto& d) {
       d.displayFacts = {};
       d.displayFacts.name = ":9";
     },
     "display", CheckStatus::Fail, false, {":9 does not answer"}, {"X session"}, {"session"}},
    {"no XInput 2.2", giveEverything, [](auto& d) { d.displayFacts.xinput22 = false; }, "input_extensions",
     CheckStatus::Fail, false, {"XInput2 2.2 is missing"}, {"XInput 2.2"}, {}},
    {"no XTEST", giveEverything, [](auto& d) { d.displayFacts.xtest = false; }, "input_extensions", CheckStatus::Fail,
     false, {"XTEST is missing"}, {"XTEST"}, {}},
    {"kernel devices unreadable", giveEverything, [](auto& d) { d.kernel = kernel("/dev/input", 4, 0); },
     "input_provenance", CheckStatus::Note, true, {"X only: none of the 4 event devices"},
     {"udev rule", "setfacl -m u:alice:r /dev/input/%k", "Not the input group", "may also write"}, {}},
    {"only a gamepad readable", giveEverything, [](auto& d) { d.kernel = kernel("/dev/input", 4, 1, 1, 0, false); },
     "input_provenance", CheckStatus::Note, true, {"include no physical keyboard and pointing device"},
     {"setfacl -m u:alice:r"}, {}},
    {"no kernel devices", giveEverything, [](auto& d) { d.kernel = kernel("/dev/input", 0, 0); }, "input_provenance",
     CheckStatus::Note, true, {"X only: no event devices in /dev/input"}, {}, {}},
    {"no display and no kernel devices", giveEverything,
     [](auto& d) {
       d.displayFacts = {};
       d.kernel = kernel("/dev/input", 0, 0);
     },
     "input_provenance", CheckStatus::Note, false, {"no event devices in /dev/input, and with no display nothing else"},
     {}, {"session", "display"}},
    {"some kernel devices readable", giveEverything, [](auto& d) { d.kernel = kernel("/r/dev/input", 5, 3, 2, 1, true); },
     "input_provenance", CheckStatus::Ok, true, {"3 of 5 event devices in /r/dev/input read (2 physical, 1 software)"},
     {}, {}},
    {"a device sysfs does not place", giveEverything, [](auto& d) { d.kernel = kernel("/dev/input", 2, 2, 1, 0, true); },
     "input_provenance", CheckStatus::Ok, true, {"(1 physical, 0 software, 1 that sysfs does not place)"}, {}, {}},
    {"no window manager", giveEverything, [](auto& d) { d.displayFacts.windowManager = false; }, "window_manager",
     CheckStatus::Fail, false, {"_NET_SUPPORTING_WM_CHECK"}, {"EWMH"}, {}},
    {"a window manager that stacks its windows over the overlay's", giveEverything,
     [](auto& d) { d.displayFacts.overlayStaysOnTop = false; }, "window_manager", CheckStatus::Fail, false,
     {"Openbox stacks its windows back over the overlay's", "no readiness line"}, {"override-redirect"}, {}},
    {"no _NET_ACTIVE_WINDOW", giveEverything, [](auto& d) { d.displayFacts.supported = {"_NET_CLIENT_LIST"}; },
     "window_manager", CheckStatus::Fail, false, {"Openbox does not keep _NET_ACTIVE_WINDOW:"}, {"EWMH"}, {}},
    {"no _NET_WORKAREA", giveEverything,
     [](auto& d) {
       d.displayFacts.supported = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING",
                                   "_NET_CURRENT_DESKTOP", "_NET_FRAME_EXTENTS"};
     },
     "window_manager", CheckStatus::Note, true, {"does not keep _NET_WORKAREA ("}, {}, {}},
    {"no compositor", giveEverything, [](auto& d) { d.displayFacts.compositor = false; }, "compositor",
     CheckStatus::Note, true, {"over black"}, {"compositing manager"}, {}},
    // One fix brings up the bus and its registry; a bus that does not answer is not taken for
    // a registry that does not.
    {"no accessibility bus", giveEverything, [](auto& d) { d.bus = {}; }, "accessibility", CheckStatus::Fail, false,
     {"no accessibility bus is running"}, {"org.a11y.Bus.GetAddress", "--dest=org.a11y.atspi.Registry"}, {"accessibility_switch"}},
    // Without a session bus, that is what is missing, and the fix gives one (its own, where the
    // controller runs outside any session) rather than a command that needs it.
    {"no session bus", giveEverything,
     [](auto& d) { d.bus = {AccessibilityBusSource::NotFound, false, false, std::nullopt, platform::SessionBusState::Unset}; },
     "accessibility", CheckStatus::Fail, false, {"no session bus: DBUS_SESSION_BUS_ADDRESS is not set"},
     {"unix:path=$XDG_RUNTIME_DIR/bus", "dbus-run-session -- sh -c 'dbus-send --session", "exec CONTROLLER'"}, {"accessibility_switch"}},
    {"a session bus address with nothing there", giveEverything,
     [](auto& d) { d.bus = {AccessibilityBusSource::NotFound, false, false, std::nullopt, platform::SessionBusState::NoAnswer}; },
     "accessibility", CheckStatus::Fail, false, {"no session bus: nothing answers at DBUS_SESSION_BUS_ADDRESS"},
     {"dbus-run-session"}, {"accessibility_switch"}},
    {"a bus address with no bus behind it", giveEverything,
     [](auto& d) { d.bus = {AccessibilityBusSource::EnvironmentVariable, false, false, std::nullopt}; }, "accessibility",
     CheckStatus::Fail, false, {"bus named by AT_SPI_BUS_ADDRESS does not answer"},
     {"unset AT_SPI_BUS_ADDRESS", "org.a11y.Bus.GetAddress", "--dest=org.a11y.atspi.Registry"}, {"accessibility_switch"}},
    {"a stale root window property", giveEverything,
     [](auto& d) { d.bus = {AccessibilityBusSource::RootWindowProperty, false, false, std::nullopt}; }, "accessibility",
     CheckStatus::Fail, false, {"root window's AT_SPI_BUS does not answer"},
     {"org.a11y.Bus.GetAddress", "--dest=org.a11y.atspi.Registry"}, {"accessibility_switch"}},
    {"registry silent on the variable's bus", giveEverything,
     [](auto& d) { d.bus = {AccessibilityBusSource::EnvironmentVariable, true, false, std::nullopt}; }, "accessibility",
     CheckStatus::Fail, false, {"named by AT_SPI_BUS_ADDRESS answers, but its registry does not"},
     {"--bus=\"$AT_SPI_BUS_ADDRESS\"", "--dest=org.a11y.atspi.Registry"}, {"accessibility_switch"}},
    {"registry silent on the session's bus", giveEverything,
     [](auto& d) { d.bus = {AccessibilityBusSource::SessionBus, true, false, std::nullopt}; }, "accessibility", CheckStatus::Fail,
     false, {"its registry does not"}, {"org.a11y.Bus.GetAddress", "--dest=org.a11y.atspi.Registry"}, {"accessibility_switch"}},
    {"bus from the session bus", giveEverything,
     [](auto& d) { d.bus = {AccessibilityBusSource::SessionBus, true, true, true}; }, "accessibility", CheckStatus::Ok,
     true, {"org.a11y.Bus on the session bus"}, {}, {}},
    {"accessibility switch on", giveEverything, [](auto&) {}, "accessibility_switch", CheckStatus::Ok, true,
     {"IsEnabled is on"}, {}, {}},
    {"accessibility switch off", giveEverything, [](auto& d) { d.bus.statusSwitch = false; }, "accessibility_switch",
     CheckStatus::Note, true, {"Chromium, Electron and Firefox ESR (a browser tab of the chat client) and Qt", "X11 and Wayland"},
     {"string:IsEnabled variant:boolean:true", "It persists", "toolkit-accessibility", "every later session",
      "variant:boolean:false", "gsettings reset org.gnome.desktop.interface toolkit-accessibility"},
     {}},
    {"accessibility switch unknown", giveEverything, [](auto& d) { d.bus.statusSwitch.reset(); },
     "accessibility_switch", CheckStatus::Note, true, {"does not say"}, {"DBUS_SESSION_BUS_ADDRESS"}, {}},
    {"scale 2", giveEverything, [](auto& d) { d.scaleFacts = {2, "GDK_SCALE=2"}; }, "scale_factor", CheckStatus::Ok,
     true, {"2 pixels per point (GDK_SCALE=2)"}, {}, {}},
    {"scale 1.5", giveEverything, [](auto& d) { d.scaleFacts = {1.5, "Xft.dpi=144"}; }, "scale_factor",
     CheckStatus::Ok, true, {"1.5 pixels per point (Xft.dpi=144)"}, {}, {}},

    // Wayland: what the Wayland overlay needs, nothing of X's.
    {"Wayland with the layer shell", giveWayland, [](auto&) {}, "panels", CheckStatus::Ok, true,
     {"layer-shell surfaces"}, {}, {}},
    {"Wayland session line", giveWayland, [](auto&) {}, "session", CheckStatus::Ok, true,
     {"Wayland (WAYLAND_DISPLAY wayland-1)"}, {}, {}},
    {"Wayland outputs", giveWayland, [](auto&) {}, "display", CheckStatus::Ok, true,
     {"the compositor at wayland-1 answers", "output HEADLESS-1 (720 x 450 points at scale 2), the first announced"},
     {}, {}},
    {"Wayland scale is the output's", giveWayland, [](auto& d) { d.scaleFacts = {3, "GDK_SCALE=3"}; }, "scale_factor",
     CheckStatus::Ok, true, {"2 pixels per point (the scale of output HEADLESS-1)"}, {}, {}},
    // GNOME: X panels, which the compositor enlarges to its monitor's scale, not the X rule's.
    {"GNOME scale is the monitor's", giveWayland,
     [](auto& d) {
       d.sessionFacts.layerShell = false;
       d.displayFacts = {":0", true, true, true, true, "GNOME Shell", {}, true, std::nullopt};
       d.scaleFacts = {1, "WATCHPANE_SCALE, GDK_SCALE and Xft.dpi unset"};
     },
     "scale_factor", CheckStatus::Ok, true,
     {"2 pixels per point (the scale of output HEADLESS-1, to which the compositor enlarges the X panels)"}, {}, {}},
    {"Wayland kernel devices", giveWayland, [](auto&) {}, "input_provenance", CheckStatus::Ok, true,
     {"kernel devices: 3 of 3", "virtual keyboard and pointer", "person at its viewer is not seen at all"}, {}, {}},
    {"Wayland composites", giveWayland, [](auto&) {}, "compositor", CheckStatus::Ok, true, {"composites"}, {}, {}},
    {"Wayland idle signal, devices unreadable", giveWayland,
     [](auto& d) {
       d.kernel = kernel("/dev/input", 6, 0);
       d.sessionFacts.inputSignal = "ext-idle-notify-v1";
     },
     "input_provenance", CheckStatus::Note, true,
     {"idle signal (ext-idle-notify-v1)", "none of the 6 event devices", "any source counts",
      "a remote desktop's viewer's too", "refuse every click"},
     {"setfacl -m u:alice:r", "Not the input group"}, {}},
    {"Wayland idle signal, no devices at all", giveWayland,
     [](auto& d) {
       d.kernel = kernel("/dev/input", 0, 0);
       d.sessionFacts.inputSignal = "org_kde_kwin_idle";
     },
     "input_provenance", CheckStatus::Note, true, {"idle signal (org_kde_kwin_idle)", "no event devices"}, {}, {}},
    {"Wayland with nothing to tell of the person", giveWayland,
     [](auto& d) {
       d.kernel = kernel("/dev/input", 2, 0);
       d.sessionFacts.inputSignal = "none";
     },
     "input_provenance", CheckStatus::Fail, false, {"nothing tells of the person's input"}, {"setfacl"}, {}},
    {"Wayland without the layer shell, X there", giveWayland,
     [](auto& d) {
       d.sessionFacts.layerShell = false;
       d.displayFacts = {":1", true, true, true, false, "", {}, true, std::nullopt};
     },
     "panels", CheckStatus::Ok, true, {"no layer shell: X windows on the compatibility X server (DISPLAY :1)"}, {}, {}},
    {"Wayland without the layer shell or X", giveWayland, [](auto& d) { d.sessionFacts.layerShell = false; }, "panels",
     CheckStatus::Fail, false, {"no layer shell and DISPLAY is not set", "exits at once"}, {"layer shell", "Xwayland"},
     {}},
    {"Wayland without outputs", giveWayland, [](auto& d) { d.sessionFacts.outputs.clear(); }, "display",
     CheckStatus::Fail, false, {"shows no output"}, {"output"}, {"scale_factor"}},
    {"WATCHPANE_OUTPUT names one", giveWayland,
     [](auto& d) {
       d.sessionFacts.outputs = {{"HDMI-A-1", 1920, 1080, 1}, {"HEADLESS-1", 720, 450, 2}};
       d.sessionFacts.wantedOutput = "HDMI-A-1";
     },
     "display", CheckStatus::Ok, true, {"output HDMI-A-1 (1920 x 1080 points at scale 1), named by WATCHPANE_OUTPUT"},
     {}, {"scale_factor"}},
    {"WATCHPANE_OUTPUT names none", giveWayland, [](auto& d) { d.sessionFacts.wantedOutput = "DP-9"; }, "display",
     CheckStatus::Note, true, {"WATCHPANE_OUTPUT names DP-9, which is none of them"}, {"one of HEADLESS-1"}, {}},
};

TEST(Doctor, EachCheckSaysWhatWasFoundAndWhatToDo) {
  for (const auto& c : kCases) {
    platform::fake::FakeDesktop desk;
    c.give(desk.diagnostics);
    c.change(desk.diagnostics);
    const auto report = watchpane::checkDesktop(desk.diagnostics);
    const auto& check = find(report, c.check);
    EXPECT_EQ(check.status, c.status) << c.what;
    for (const auto& part : c.detail) EXPECT_NE(check.detail.find(part), std::string::npos) << c.what << ": " << check.detail;
    if (c.fix.empty()) {
      EXPECT_EQ(check.fix, "") << c.what;
    }
    for (const auto& part : c.fix) EXPECT_NE(check.fix.find(part), std::string::npos) << c.what << ": " << check.fix;
    EXPECT_EQ(watchpane::desktopReady(report.checks), c.ready) << c.what;
    // The change touches only its own check, except that without a display the checks that
    // need one are skipped.
    for (const auto& other : report.checks) {
      if (other.name == c.check) continue;
      const bool may = std::find(c.alsoNot.begin(), c.alsoNot.end(), other.name) != c.alsoNot.end();
      if (report.session == "none" && (other.name == "input_extensions" || other.name == "window_manager" ||
                                       other.name == "compositor")) {
        EXPECT_EQ(other.status, CheckStatus::Skipped) << c.what << ": " << other.name;
      } else if (!may) {
        EXPECT_EQ(other.status, CheckStatus::Ok) << c.what << ": " << other.name << ": " << other.detail;
      }
      // Read access is granted read-only, never through the input group.
      EXPECT_EQ(other.fix.find("adduser"), std::string::npos) << c.what;
    }
  }
}

TEST(Doctor, EachSessionHasItsChecksAndNothingOfTheOthers) {
  platform::fake::FakeDesktop x11;
  giveEverything(x11.diagnostics);
  EXPECT_EQ(names(watchpane::checkDesktop(x11.diagnostics)),
            (std::vector<std::string>{"session", "display", "input_extensions", "input_provenance", "window_manager",
                                      "compositor", "accessibility", "accessibility_switch", "scale_factor"}));

  // Wayland, even with an X server beside it: X's input, window manager and compositor are
  // not what the overlay uses.
  platform::fake::FakeDesktop wayland;
  giveWayland(wayland.diagnostics);
  wayland.diagnostics.displayFacts = {":1", true, false, false, false, "", {}, false, std::nullopt};
  wayland.diagnostics.kernel = kernel("/dev/input", 0, 0);
  wayland.diagnostics.sessionFacts.inputSignal = "ext-idle-notify-v1";
  const auto report = watchpane::checkDesktop(wayland.diagnostics);
  EXPECT_EQ(names(report), (std::vector<std::string>{"session", "display", "panels", "input_provenance", "compositor",
                                                     "accessibility", "accessibility_switch", "scale_factor", "windows"}));
  EXPECT_TRUE(watchpane::desktopReady(report.checks));
  const std::string text = watchpane::doctorText(report);
  for (const char* x : {"X only", "XTEST", "XInput", "X11", "EWMH", "over black"}) {
    EXPECT_EQ(text.find(x), std::string::npos) << x << " in:\n" << text;
  }
}

TEST(Doctor, WindowsLineOnlyInAWaylandSessionSaysWhetherTheApplicationInFrontCanBeTold) {
  struct Case {
    std::string type, windowList, source, activation;
    bool busAnswers;
    std::optional<CheckStatus> status;  // none: no windows line at all
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"x11", "", "", "", true, std::nullopt, {}},
      {"wayland", "wlr-foreign-toplevel-management", "foreign toplevel", "", true, CheckStatus::Ok,
       {"wlr-foreign-toplevel-management", "restore"}},
      // KDE Plasma: KWin's scripting brings windows back.
      {"wayland", "", "accessibility", "KWin scripting", true, CheckStatus::Ok,
       {"lists no windows", "accessibility tree", "marks active", "KWin's scripting"}},
      // GNOME: the application is asked, the compositor may refuse.
      {"wayland", "", "accessibility", "application activation with a token", true, CheckStatus::Note,
       {"accessibility tree", "xdg-activation-v1", "may refuse", "restored false"}},
      {"wayland", "ext-foreign-toplevel-list", "accessibility", "application activation", true, CheckStatus::Note,
       {"tells no active one", "no activation tokens", "restored false"}},
      // Without the accessibility bus nothing tells the windows, and the fix says so.
      {"wayland", "", "accessibility", "application activation", false, CheckStatus::Fail,
       {"without the accessibility bus", "accessibility line"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.source + " " + c.activation);
    platform::fake::FakeDesktop desk;
    if (c.type == "wayland") {
      giveWayland(desk.diagnostics);
    } else {
      giveEverything(desk.diagnostics);
    }
    desk.diagnostics.sessionFacts.windowList = c.windowList;
    desk.diagnostics.sessionFacts.windowSource = c.source;
    desk.diagnostics.sessionFacts.windowActivation = c.activation;
    desk.diagnostics.bus.registryAnswers = c.busAnswers;
    const auto report = watchpane::checkDesktop(desk.diagnostics);
    const auto& checks = report.checks;
    auto it = std::find_if(checks.begin(), checks.end(), [](const auto& k) { return k.name == "windows"; });
    if (!c.status) {
      EXPECT_EQ(it, checks.end());
      continue;
    }
    ASSERT_NE(it, checks.end());
    EXPECT_EQ(it->status, *c.status);
    if (c.busAnswers) {
      EXPECT_EQ(watchpane::desktopReady(checks), *c.status != CheckStatus::Fail);
    }
    const std::string text = it->detail + " " + it->fix;
    for (const auto& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
  }
}

// GNOME: restore brings windows back only through the package's Shell extension; the line says
// where it stands and what to run.
TEST(Doctor, WindowsLineOnGnomeSaysWhereTheShellExtensionStands) {
  const std::string uuid = "watchpane@users.noreply.github.com";
  struct Case {
    std::string extension;
    CheckStatus status;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"active", CheckStatus::Ok, {"GNOME Shell lists its windows", uuid, "restore brings windows back"}},
      {"missing", CheckStatus::Note, {"not installed", "restored false", "gnome-extensions enable " + uuid, "next login"}},
      {"not loaded", CheckStatus::Note, {"has not loaded it", "gnome-extensions enable " + uuid, "next login"}},
      {"disabled", CheckStatus::Note, {"not enabled", "restored false", "gnome-extensions enable " + uuid}},
      {"failed", CheckStatus::Note, {"does not answer", "43 and 44", "log out and in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    platform::fake::FakeDesktop desk;
    giveWayland(desk.diagnostics);
    auto& session = desk.diagnostics.sessionFacts;
    session.windowList = "";
    session.shellExtension = c.extension;
    session.windowSource = c.extension == "active" ? "GNOME Shell extension" : "accessibility";
    session.windowActivation = c.extension == "active" ? "" : "application activation with a token";
    const auto report = watchpane::checkDesktop(desk.diagnostics);
    const auto& line = find(report, "windows");
    EXPECT_EQ(line.status, c.status);
    EXPECT_EQ(line.fix.empty(), c.status == CheckStatus::Ok) << line.fix;
    const std::string text = line.detail + " " + line.fix;
    for (const auto& part : c.says) EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
  }
}

TEST(Doctor, TextIsOneLinePerCheckWithItsFix) {
  platform::fake::FakeDesktop desk;
  giveEverything(desk.diagnostics);
  desk.diagnostics.bus = {};
  EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "doctor"}), 1);
  const std::string& text = desk.output.printed;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
  EXPECT_EQ(text.rfind("ok    session: X11 (DISPLAY :7).\nok    display: X display :7 answers.\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nFAIL  accessibility: no accessibility bus is running: rowpeek says ax_not_trusted and "
                      "snapshot reads no window titles. Fix: bring up the bus and its registry: run dbus-send --session"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nok    scale factor: 1 pixel per point (WATCHPANE_SCALE, GDK_SCALE and Xft.dpi unset).\n"), std::string::npos) << text;
  EXPECT_TRUE(desk.output.unbufferedWrites.empty());
}

TEST(Doctor, JsonCarriesTheFactsAsFieldsOfTheirOwn) {
  struct Case {
    const char* what;
    void (*give)(platform::fake::FakeDiagnostics&);
    int status;
    std::map<std::string, common::JsonValue> fields;
    bool hasIdleSignal;
  };
  const Case cases[] = {
      {"X11, kernel devices, a compositor missing",
       [](auto& d) {
         giveEverything(d);
         d.displayFacts.compositor = false;
       },
       0, {{"session", "x11"}, {"panels", "x11"}, {"input_mode", "kernel"}, {"scale", 1}, {"ready", true}}, false},
      {"X11 without kernel devices",
       [](auto& d) {
         giveEverything(d);
         d.kernel = kernel("/dev/input", 0, 0);
       },
       0, {{"input_mode", "x"}}, false},
      {"X11 without XInput2: the idle counters",
       [](auto& d) {
         giveEverything(d);
         d.kernel = kernel("/dev/input", 0, 0);
         d.displayFacts.xinput22 = false;
       },
       1, {{"input_mode", "idle_signal"}, {"idle_signal", "MIT-SCREEN-SAVER"}, {"ready", false}}, true},
      {"Wayland, layer shell, scale 2", giveWayland, 0,
       {{"session", "wayland"}, {"panels", "layer_shell"}, {"input_mode", "kernel"}, {"scale", 2}}, false},
      {"Wayland, GNOME's idle monitor, X panels",
       [](auto& d) {
         giveWayland(d);
         d.sessionFacts.layerShell = false;
         d.sessionFacts.inputSignal = "org.gnome.Mutter.IdleMonitor";
         d.displayFacts = {":0", true, true, true, true, "GNOME Shell", {}, true, std::nullopt};
         d.scaleFacts = {1, ""};
       },
       0,
       // The monitor's scale, not the X rule's.
       {{"panels", "x11"}, {"input_mode", "idle_signal"}, {"idle_signal", "org.gnome.Mutter.IdleMonitor"}, {"scale", 2}},
       true},
      {"neither", [](auto& d) { d.bus = {AccessibilityBusSource::SessionBus, true, true, std::nullopt}; }, 1,
       {{"session", "none"}, {"panels", "none"}, {"input_mode", "none"}, {"ready", false}}, false},
  };
  for (const auto& c : cases) {
    platform::fake::FakeDesktop desk;
    c.give(desk.diagnostics);
    EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "doctor", "--json"}), c.status) << c.what;
    const std::string& out = desk.output.printed;
    ASSERT_FALSE(out.empty()) << c.what;
    EXPECT_EQ(out.find('\n'), out.size() - 1);
    auto report = common::parseJsonObject(out);
    ASSERT_TRUE(report) << out;
    EXPECT_EQ(report->at("schema_version"), 1) << c.what;
    for (const auto& [key, value] : c.fields) EXPECT_EQ(report->at(key), value) << c.what << ": " << key;
    EXPECT_EQ(report->contains("idle_signal"), c.hasIdleSignal) << c.what;
    for (const auto& check : report->at("checks")) {
      EXPECT_TRUE(check.at("name").is_string() && check.at("status").is_string() && check.at("detail").is_string());
      if (check.contains("fix")) {
        EXPECT_FALSE(check.at("fix").get<std::string>().empty()) << c.what;
      }
    }
    // Sorted keys, as every JSON line of the program.
    EXPECT_EQ(out.rfind("{\"checks\":[{\"detail\":", 0), 0u) << out;
  }
}

TEST(Doctor, AsksTheWindowManagerOnlyForTheHintsItJudges) {
  platform::fake::FakeDesktop desk;
  giveEverything(desk.diagnostics);
  desk.diagnostics.displayFacts.supported.push_back("_NET_WM_STATE");
  const auto report = watchpane::checkDesktop(desk.diagnostics);
  EXPECT_EQ(find(report, "window_manager").detail, "Openbox, keeping every EWMH hint used");
}

TEST(Doctor, NamesFromOutsideAreShownBackShortAndClean) {
  platform::fake::FakeDesktop desk;
  giveWayland(desk.diagnostics);
  desk.diagnostics.sessionFacts.waylandDisplay = "wayland-\x1b[31m" + std::string(60, 'x');
  const auto report = watchpane::checkDesktop(desk.diagnostics);
  const std::string& detail = find(report, "session").detail;
  EXPECT_EQ(detail.find('\x1b'), std::string::npos) << detail;
  EXPECT_NE(detail.find("wayland-?[31m"), std::string::npos) << detail;
  EXPECT_NE(detail.find("...)"), std::string::npos) << detail;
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
