// A controller of another user: a service of root's that starts the overlay as the desktop's
// user. The overlay cannot signal it (EPERM) and still follows it: it stays up, pauses the run
// when touched, and ends when the controller ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/desktop_harness.h"
#include "tests/support/run_binary.h"
#include "tests/support/wait.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SecondUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "running a process as another user needs root";
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    if (!testsupport::DesktopHarness::installed("setpriv")) GTEST_SKIP() << "setpriv is not installed";
    char tmpl[] = "/tmp/wp-second-user-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The overlay's own folder: its user's, as the state file in it.
    ASSERT_EQ(::chown(dir_.c_str(), kOtherUser, kOtherGroup), 0);
    statePath_ = dir_ + "/state.json";
  }
  void TearDown() override {
    if (controller_ > 0) {
      ::kill(controller_, SIGKILL);
      ::waitpid(controller_, nullptr, 0);
    }
    desktop_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The controller's write, as the overlay's user would find it: a file of that user's.
  void writeState(const std::string& json) {
    const std::string tmp = statePath_ + ".tmp";
    std::ofstream(tmp) << json;
    ASSERT_EQ(::chown(tmp.c_str(), kOtherUser, kOtherGroup), 0);
    fs::rename(tmp, statePath_);
  }

  std::string dir_;
  std::string statePath_;
  pid_t controller_ = -1;
  std::unique_ptr<testsupport::DesktopHarness> desktop_;
};

TEST_F(SecondUserTest, AControllerTheOverlayCannotSignalKeepsItUpPausedAndEndsItWhenGone) {
  desktop_ = std::make_unique<testsupport::DesktopHarness>(testsupport::DesktopOptions{.windowManager = false});
  ASSERT_TRUE(desktop_->ok()) << desktop_->error();
  // The controller: a process of root's, which the overlay's user may not signal.
  controller_ = desktop_->spawn({"sleep", "120"});
  ASSERT_GT(controller_, 0);
  writeState(R"({"state":"active","step":"working","mine":1})");
  const std::string out = dir_ + "/out";
  const pid_t overlay = desktop_->spawn(
      {"setpriv", "--reuid=" + std::to_string(kOtherUser), "--regid=" + std::to_string(kOtherGroup),
       "--clear-groups", "--", "/bin/sh", "-c",
       "exec env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR HOME=\"$4\" WATCHPANE_INPUT_ROOT=\"$4\" "
       "KOVA_OVERLAY_MAX_SILENCE_SEC=60 \"$0\" overlay \"$1\" \"$2\" >\"$3\" 2>\"$3.err\"",
       testsupport::binaryPath("watchpane"), statePath_, std::to_string(controller_), out, dir_});
  ASSERT_GT(overlay, 0);
  const auto exited = [&](int* status) { return ::waitpid(overlay, status, WNOHANG) == overlay; };

  ASSERT_TRUE(testsupport::waitFor([&] { return contents(out).find('\n') != std::string::npos; }, 10))
      << "no readiness line: " << contents(out + ".err");
  EXPECT_EQ(contents(out), "{\"overlay_ready\":\"visible\"}\n");
  // Ticks go by: an overlay that took the refused signal for a controller gone would have ended.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int status = 0;
  ASSERT_FALSE(exited(&status)) << "ended with status " << WEXITSTATUS(status) << ": " << contents(out + ".err");

  // A touch (the controller's simulated one) pauses the run, keeping the controller's keys.
  writeState(R"({"state":"active","step":"working","mine":1,"simulated_touch_seq":1})");
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        const std::string text = contents(statePath_);
        return text.find("\"state\":\"paused\"") != std::string::npos &&
               text.find("\"paused_by\":\"human_hold\"") != std::string::npos;
      },
      3))
      << contents(statePath_);
  EXPECT_NE(contents(statePath_).find("\"mine\":1"), std::string::npos);
  ASSERT_FALSE(exited(&status));

  // The controller ends: so does the overlay, with status 0.
  ::kill(controller_, SIGKILL);
  ::waitpid(controller_, nullptr, 0);
  controller_ = -1;
  const Clock::time_point at = Clock::now();
  ASSERT_TRUE(testsupport::waitFor([&] { return exited(&status); }, 5)) << "still running";
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - at).count(), 1.0 + testsupport::kExitScanSeconds);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(contents(out + ".err"), "");
}

}  // namespace
