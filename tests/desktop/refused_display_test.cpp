// A display that refuses the user (the server wants a cookie the user does not have): every
// program ends as it does without a display, and nothing reaches standard error, where Xlib
// prints the server's reason by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>

#include "tests/support/desktop_harness.h"
#include "tests/support/run_binary.h"

namespace {

namespace fs = std::filesystem;

// One entry of an authority file: family, address, display number, protocol name, cookie, each
// with a big-endian 16-bit length before it.
std::string authorityEntry() {
  std::string out;
  auto field = [&out](const std::string& s) {
    out += static_cast<char>(s.size() >> 8);
    out += static_cast<char>(s.size() & 0xff);
    out += s;
  };
  out += '\x01';  // FamilyLocal (256)
  out += '\x00';
  field("localhost");
  field("0");
  field("MIT-MAGIC-COOKIE-1");
  field(std::string("0123456789abcdef"));
  return out;
}

class RefusedDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    std::string pattern = (fs::temp_directory_path() / "wp-refused.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // A server with an authority file of its own admits only clients that show its cookie.
    std::ofstream(dir_ / "server.auth", std::ios::binary) << authorityEntry();
    std::ofstream(dir_ / "state.json") << R"({"state":"active"})";
    testsupport::DesktopOptions options;
    options.windowManager = false;  // nothing but the server: no client of the session's own
    desktop_ = std::make_unique<testsupport::DesktopHarness>(
        options, std::vector<std::string>{"-auth", (dir_ / "server.auth").string()});
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
    display_ = desktop_->display();
  }
  void TearDown() override {
    desktop_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  testsupport::RunResult run(const std::string& program, const std::vector<std::string>& args) {
    return testsupport::runBinary(testsupport::binaryPath(program), args,
                                  {{"DISPLAY", display_},
                                   {"XAUTHORITY", (dir_ / "no-such-authority").string()},
                                   {"-WAYLAND_DISPLAY", ""},
                                   {"-AT_SPI_BUS_ADDRESS", ""},
                                   {"-DBUS_SESSION_BUS_ADDRESS", ""}},
                                  10);
  }

  fs::path dir_;
  std::unique_ptr<testsupport::DesktopHarness> desktop_;
  std::string display_;
};

TEST_F(RefusedDisplay, EveryModeEndsAsWithoutADisplayAndWritesNothingOnStandardError) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
    bool printsNothing;
  };
  const Case cases[] = {
      // No screen to show anything on: status 0, no readiness line.
      {"watchpane", {"overlay", (dir_ / "state.json").string(), "0"}, 0, true},
      {"watchpane", {"snapshot"}, 0, false},
      {"watchpane", {"doctor"}, 1, false},
      {"rowpeek", {}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (c.args.empty() ? "" : " " + c.args.front()));
    auto r = run(c.program, c.args);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    if (c.printsNothing) {
      EXPECT_EQ(r.out, "");
    }
  }
  // The doctor names the refusal as it names a missing server.
  EXPECT_NE(run("watchpane", {"doctor"}).out.find("FAIL  display: X display " + display_ + " does not answer"),
            std::string::npos);
}

}  // namespace
