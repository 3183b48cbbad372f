// A display that refuses the user (the server wants a cookie the user does not have): every
// program ends as it does without a display, and nothing reaches standard error, where Xlib
// prints the server's reason by itself.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string auth = (dir_ / "server.auth").string();
    server_ = ::fork();
    ASSERT_GE(server_, 0);
    if (server_ == 0) {
      ::close(fds[0]);
      ::dup2(fds[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execlp("Xvfb", "Xvfb", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-auth", auth.c_str(),
               "-displayfd", "3", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::array<char, 32> buffer{};
    const ssize_t n = ::read(fds[0], buffer.data(), buffer.size() - 1);
    ::close(fds[0]);
    ASSERT_GT(n, 0) << "Xvfb did not start";
    display_ = ":" + std::string(buffer.data(), static_cast<size_t>(n));
    while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' ')) display_.pop_back();
  }
  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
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
  pid_t server_ = -1;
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
