// watchpane doctor where there is no display at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <pwd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/input_tree.h"
#include "tests/support/run_binary.h"

namespace {

namespace fs = std::filesystem;

class DoctorWithoutDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wp-doctor.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "dev/input");
  }
  void TearDown() override { fs::remove_all(root); }

  testsupport::RunResult doctor(const std::vector<std::string>& options, std::map<std::string, std::string> env,
                                const fs::path& inputRoot = {}) {
    env["-DISPLAY"] = "";
    env["-WAYLAND_DISPLAY"] = "";
    env["WATCHPANE_INPUT_ROOT"] = inputRoot.empty() ? root.string() : inputRoot.string();
    std::vector<std::string> args = {"doctor"};
    args.insert(args.end(), options.begin(), options.end());
    return testsupport::runBinary(testsupport::binaryPath("watchpane"), args, env);
  }

  fs::path root;
};

TEST_F(DoctorWithoutDisplay, FailsTheDisplaySkipsWhatNeedsItAndStillLooksAtTheRest) {
  testsupport::InputTree tree;
  tree.addDevice(0, testsupport::InputTree::Kind::Physical);
  tree.addDevice(3, testsupport::InputTree::Kind::Physical);
  tree.addDevice(7, testsupport::InputTree::Kind::Virtual);
  std::ofstream(fs::path(tree.root()) / "dev/input/mouse0") << "";  // not an event device
  auto r = doctor({},
                  {{"-AT_SPI_BUS_ADDRESS", ""},
                   {"-DBUS_SESSION_BUS_ADDRESS", ""},
                   {"-WATCHPANE_SCALE", ""},
                   {"-GDK_SCALE", ""}},
                  tree.root());
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  const std::string folder = (fs::path(tree.root()) / "dev/input").lexically_normal().string();
  const std::string expected =
      "FAIL  session: none: WAYLAND_DISPLAY is not set and DISPLAY is not set, so the overlay exits at once and "
      "snapshot finds nothing. Fix: run it inside the person's session, with WAYLAND_DISPLAY and XDG_RUNTIME_DIR, or "
      "DISPLAY (and XAUTHORITY), as the session sets them.\n"
      "FAIL  display: no X display: DISPLAY is not set. Fix: run it inside the person's X session, with DISPLAY set "
      "(and XAUTHORITY where the session uses one).\n"
      "skip  input extensions: not looked at: no X display.\n"
      "ok    input provenance: kernel devices: 3 of 3 event devices in " + folder +
      " read (2 physical, 1 software), so input from software devices is not taken for the person's.\n"
      "skip  window manager: not looked at: no X display.\n"
      "skip  compositor: not looked at: no X display.\n"
      "FAIL  accessibility: no session bus: DBUS_SESSION_BUS_ADDRESS is not set, so no accessibility bus can be "
      "found: rowpeek says ax_not_trusted and snapshot reads no window titles. Fix: run it inside the person's "
      "desktop session, whose programs have DBUS_SESSION_BUS_ADDRESS (systemd sessions: export "
      "DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus); with no session bus at all, give the controller "
      "one with its accessibility bus: dbus-run-session -- sh -c 'dbus-send --session --print-reply=literal "
      "--dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | { read -r a; [ -n \"$a\" ] && dbus-send --bus=\"$a\" "
      "--print-reply --dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root org.freedesktop.DBus.Peer.Ping; "
      "} >/dev/null && exec CONTROLLER' (the applications read must run on that bus too).\n"
      "skip  accessibility switch: not looked at: no accessibility bus.\n"
      "ok    scale factor: 1 pixel per point (WATCHPANE_SCALE, GDK_SCALE and Xft.dpi unset).\n";
  EXPECT_EQ(r.out, expected);
}

// Without any display, nothing speaks of X: no XTEST, no "X only".
TEST_F(DoctorWithoutDisplay, WithoutDevicesOrDisplayNothingSpeaksOfX) {
  auto r = doctor({}, {{"-AT_SPI_BUS_ADDRESS", ""}, {"-DBUS_SESSION_BUS_ADDRESS", ""}});
  EXPECT_EQ(r.status, 1);
  const std::string folder = (root / "dev/input").lexically_normal().string();
  EXPECT_NE(r.out.find("\nnote  input provenance: no event devices in " + folder +
                       ", and with no display nothing else tells of the person's input.\n"),
            std::string::npos)
      << r.out;
  for (const char* x : {"XTEST", "X only", "XInput", "forged through X"}) {
    EXPECT_EQ(r.out.find(x), std::string::npos) << x << " in " << r.out;
  }
}

// The fix doctor gives where there is no session bus, run as it says (the controller being
// doctor itself), brings up a session bus with an accessibility bus that answers. Everything it
// starts ends with its session bus, and keeps its files in the test's own folders.
TEST_F(DoctorWithoutDisplay, TheFixForAMissingSessionBusWorks) {
  if (::access("/usr/bin/dbus-run-session", X_OK) != 0 || ::access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0) {
    GTEST_SKIP() << "dbus or at-spi2-core is not installed";
  }
  auto before = doctor({"--json"}, {{"-AT_SPI_BUS_ADDRESS", ""}, {"-DBUS_SESSION_BUS_ADDRESS", ""}});
  const auto found = nlohmann::json::parse(before.out, nullptr, false);
  nlohmann::json fix;
  for (const auto& check : found["checks"]) {
    if (check.value("name", "") == "accessibility") fix = check["fix"];
  }
  ASSERT_TRUE(fix.is_string()) << before.out;
  const std::string text = fix.get<std::string>();
  const auto from = text.find("dbus-run-session");
  const auto to = text.find("' (", from);
  ASSERT_NE(from, std::string::npos) << text;
  ASSERT_NE(to, std::string::npos) << text;
  std::string command = text.substr(from, to + 1 - from);
  const auto controller = command.find("exec CONTROLLER");
  ASSERT_NE(controller, std::string::npos) << command;
  command.replace(controller, 15, "exec " + testsupport::binaryPath("watchpane") + " doctor --json");
  fs::create_directories(root / "home");
  fs::create_directories(root / "runtime");
  fs::permissions(root / "runtime", fs::perms::owner_all);
  auto r = testsupport::runBinary("/bin/sh", {"-c", command},
                                  {{"-DISPLAY", ""},
                                   {"-WAYLAND_DISPLAY", ""},
                                   {"-AT_SPI_BUS_ADDRESS", ""},
                                   {"-DBUS_SESSION_BUS_ADDRESS", ""},
                                   {"HOME", (root / "home").string()},
                                   {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                                   {"GSETTINGS_BACKEND", "memory"},
                                   {"WATCHPANE_INPUT_ROOT", root.string()}},
                                  30);
  EXPECT_FALSE(r.timedOut);
  // The services the bus starts print on the output they inherit; doctor's report is its last line.
  const auto line = r.out.rfind("\n{");
  auto report = nlohmann::json::parse(line == std::string::npos ? r.out : r.out.substr(line + 1), nullptr, false);
  ASSERT_TRUE(report.is_object()) << command << "\n" << r.out << r.err;
  std::map<std::string, std::string> statuses;
  for (const auto& check : report["checks"]) statuses[check.value("name", "")] = check.value("status", "");
  EXPECT_EQ(statuses["accessibility"], "ok") << r.out;
  EXPECT_EQ(statuses["accessibility_switch"], "note") << r.out;
}

// A dead or garbled bus address is a bus that does not answer, not a silent registry.
TEST_F(DoctorWithoutDisplay, ABusAddressWithNothingBehindItIsABusThatDoesNotAnswer) {
  for (const std::string& address : {"unix:path=" + (root / "no-bus").string(), std::string("garbage\x01;;=")}) {
    auto r = doctor({"--json"}, {{"AT_SPI_BUS_ADDRESS", address}, {"-DBUS_SESSION_BUS_ADDRESS", ""}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("{\"detail\":\"the accessibility bus named by AT_SPI_BUS_ADDRESS does not answer (nothing "
                         "there, or not a bus address): rowpeek says ax_not_trusted\",\"fix\":\"unset "
                         "AT_SPI_BUS_ADDRESS, then bring up"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("registry does not"), std::string::npos) << r.out;
  }
}

// Devices that exist but cannot be read: the read-only rule, for this user, and never the
// input group. Root reads every node, so as root the look is made as another user.
TEST_F(DoctorWithoutDisplay, DevicesThatCannotBeReadGetTheReadOnlyRule) {
  testsupport::InputTree tree;
  tree.addDevice(0, testsupport::InputTree::Kind::Physical);
  tree.addDevice(1, testsupport::InputTree::Kind::Physical);
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
  }
  fs::permissions(tree.root(), fs::perms(0755));
  for (int n : {0, 1}) fs::permissions(fs::path(tree.root()) / ("dev/input/event" + std::to_string(n)), fs::perms::none);
  std::string program = testsupport::binaryPath("watchpane");
  std::vector<std::string> args = {"doctor", "--json"};
  std::string user = ::getpwuid(::geteuid()) ? ::getpwuid(::geteuid())->pw_name : "";
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    user = nobody->pw_name;
    args.insert(args.begin(), {"--reuid=" + std::to_string(nobody->pw_uid), "--regid=" + std::to_string(nobody->pw_gid),
                               "--clear-groups", "--", program});
    program = "/usr/bin/setpriv";
  }
  auto r = testsupport::runBinary(program, args,
                                  {{"-DISPLAY", ""}, {"-WAYLAND_DISPLAY", ""}, {"WATCHPANE_INPUT_ROOT", tree.root()}});
  EXPECT_EQ(r.err, "");
  auto report = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << r.out;
  nlohmann::json provenance;
  for (const auto& check : report["checks"]) {
    if (check.value("name", "") == "input_provenance") provenance = check;
  }
  ASSERT_TRUE(provenance.is_object()) << r.out;
  EXPECT_NE(provenance.value("detail", "").find("none of the 2 event devices"), std::string::npos) << provenance;
  const std::string fix = provenance.value("fix", "");
  EXPECT_NE(fix.find("RUN+=\"/usr/bin/setfacl -m u:" + user + ":r /dev/input/%k\""), std::string::npos) << fix;
  EXPECT_NE(fix.find("Not the input group"), std::string::npos) << fix;
  EXPECT_EQ(fix.find("adduser"), std::string::npos) << fix;
}

TEST_F(DoctorWithoutDisplay, SaysWhichScaleTheOverlayWouldUseAndFromWhat) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string line;
  };
  const Case cases[] = {
      {{{"WATCHPANE_SCALE", "2"}, {"GDK_SCALE", "3"}}, "ok    scale factor: 2 pixels per point (WATCHPANE_SCALE=2, GDK_SCALE=3).\n"},
      {{{"WATCHPANE_SCALE", "x\x01y"}, {"GDK_SCALE", "3"}},
       "ok    scale factor: 3 pixels per point (WATCHPANE_SCALE=x?y, GDK_SCALE=3).\n"},
      // Cut after whole characters, never inside one; a stray byte shows as U+FFFD.
      {{{"WATCHPANE_SCALE", std::string(30, 'x').replace(22, 2, "\xc3\xa9")}, {"GDK_SCALE", "3"}},
       "(WATCHPANE_SCALE=" + std::string(22, 'x') + "\xc3\xa9x..., GDK_SCALE=3)"},
      {{{"WATCHPANE_SCALE", "a\xff" "b"}, {"GDK_SCALE", "3"}}, "(WATCHPANE_SCALE=a\xef\xbf\xbd" "b, GDK_SCALE=3)"},
  };
  for (const auto& c : cases) {
    auto r = doctor({}, c.env);
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
  }
}

TEST_F(DoctorWithoutDisplay, ADisplayThatDoesNotAnswerIsNamed) {
  // A display number no test server uses, with no socket behind it.
  const std::string display = ":" + std::to_string(60000 + ::getpid() % 5000);
  auto r = testsupport::runBinary(testsupport::binaryPath("watchpane"), {"doctor"},
                                  {{"DISPLAY", display}, {"-WAYLAND_DISPLAY", ""}, {"-AT_SPI_BUS_ADDRESS", ""}, {"-DBUS_SESSION_BUS_ADDRESS", ""}});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\nFAIL  display: X display " + display + " does not answer (no server there, or no permission). Fix: "),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.rfind("FAIL  session: none: WAYLAND_DISPLAY is not set and X display " + display + " does not answer", 0),
            0u)
      << r.out;
}

}  // namespace
