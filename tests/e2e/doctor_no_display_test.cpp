// watchpane doctor where there is no display at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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
      "FAIL  display: no X display: DISPLAY is not set. Fix: run it inside the person's X session, with DISPLAY set "
      "(and XAUTHORITY where the session uses one).\n"
      "skip  input extensions: not looked at: no X display.\n"
      "ok    input provenance: kernel devices: 3 of 3 event devices in " + folder +
      " read (2 physical, 1 software), so input from software devices or forged through X is not taken for the "
      "person's.\n"
      "skip  window manager: not looked at: no X display.\n"
      "skip  compositor: not looked at: no X display.\n"
      "FAIL  accessibility: no accessibility bus is running: rowpeek says ax_not_trusted and snapshot reads no window "
      "titles. Fix: turn accessibility on in the desktop's settings (GNOME: gsettings set org.gnome.desktop.interface "
      "toolkit-accessibility true) and log in again, or start the bus in the session: "
      "/usr/libexec/at-spi-bus-launcher --launch-immediately & (package at-spi2-core).\n"
      "skip  accessibility switch: not looked at: no accessibility bus.\n"
      "ok    scale factor: 1 pixel per point (WATCHPANE_SCALE, GDK_SCALE and Xft.dpi unset).\n"
      "ok    session: X11.\n";
  EXPECT_EQ(r.out, expected);
}

TEST_F(DoctorWithoutDisplay, ABusAddressWithNothingBehindItIsASilentRegistry) {
  auto r = doctor({"--json"}, {{"AT_SPI_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()},
                               {"-DBUS_SESSION_BUS_ADDRESS", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("{\"detail\":\"an accessibility bus is named by AT_SPI_BUS_ADDRESS but its registry does not "
                       "answer: rowpeek says ax_not_trusted\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"detail\":\"X only: no event devices in \\/"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 17), "],\"ready\":false}\n");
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
                                  {{"DISPLAY", display}, {"-AT_SPI_BUS_ADDRESS", ""}, {"-DBUS_SESSION_BUS_ADDRESS", ""}});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("FAIL  display: X display " + display + " does not answer (no server there, or no permission). Fix: ", 0),
            0u)
      << r.out;
}

}  // namespace
