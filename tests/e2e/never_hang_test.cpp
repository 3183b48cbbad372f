// The programs on a headless X desktop when what surrounds them is odd: started with standard
// output closed, a FIFO where a file should be, the longest file name, a controller that died
// and was never reaped. Each must end as usual, never hang, and never outlive its controller.
#include <gtest/gtest.h>

#include <climits>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/run_binary.h"
#include "tests/desktop/overlay_session.h"
#include "tests/support/shared_desktop.h"

namespace overlaydesktop {
namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// One tick is 0.08 s plus its work; a process start and a poll add a little more.
constexpr double kWithinATick = 0.5 + testsupport::kExitScanSeconds;

std::string linkTarget(const std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

bool hasSocket(pid_t pid) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    if (linkTarget(entry.path()).rfind("socket:", 0) == 0) return true;
  }
  return false;
}

// Replaces the file in one step through a temporary of a short name.
void writeFileAtomically(const std::string& path, const std::string& text) {
  const std::string tmp = std::filesystem::path(path).parent_path() / "t";
  std::ofstream(tmp) << text;
  std::filesystem::rename(tmp, path);
}

// A process the test itself started, so that it stays a zombie after it dies until reaped.
class OwnChild {
 public:
  OwnChild() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~OwnChild() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  // Ends it without reaping it.
  void killLeavingZombie() {
    ::kill(pid_, SIGKILL);
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  }

 private:
  pid_t pid_;
};

class NeverHangTest : public OverlaySessionTest<kWidth, kHeight> {
 protected:
  std::string markPath() { return session().home + "/Library/Caches/KOVA/ui_action/last_mark"; }

  // Runs a program with descriptor 1 closed (as `program >&-` does).
  testsupport::RunResult runWithoutStdout(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" >&-", testsupport::binaryPath(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    return desktop().run(argv, 5);
  }
};

TEST_F(NeverHangTest, OneShotModesWithStdoutClosedEndWithTheirUsualStatus) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {"watchpane", {"snapshot", "com.example.Target"}},
      {"watchpane", {"restore", "{\"bundle\":\"com.example.Absent\"}", "1"}},
      {"watchpane", {"restore", "{}"}},
      {"rowpeek", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + (c.args.empty() ? "" : c.args[0]));
    std::vector<std::string> argv{testsupport::binaryPath(c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    testsupport::RunResult usual = desktop().run(argv, 10);
    ASSERT_FALSE(usual.timedOut);
    ASSERT_FALSE(usual.out.empty()) << "the usual run prints its line";

    testsupport::RunResult closed = runWithoutStdout(c.program, c.args);
    EXPECT_FALSE(closed.timedOut) << "hangs with standard output closed";
    EXPECT_EQ(closed.signal, 0);
    EXPECT_EQ(closed.status, usual.status);
    EXPECT_EQ(closed.err, "");
  }
}

TEST_F(NeverHangTest, OverlayWithStdoutClosedKeepsItsLinesOutOfTheXConnectionAndEndsOnDoneAndOnItsController) {
  for (const bool byDone : {true, false}) {
    SCOPED_TRACE(byDone ? "done" : "controller killed");
    session().writeState({{"state", "active"}});
    pid_t controller = desktop().spawn({"sleep", "60"});
    ASSERT_GT(controller, 0);
    pid_t overlay = desktop().spawn(
        {"/bin/sh", "-c", "exec \"$0\" overlay \"$1\" \"$2\" >&-", testsupport::binaryPath("watchpane"),
         session().statePath, std::to_string(controller)},
        {{"HOME", session().home}, {"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
    ASSERT_GT(overlay, 0);
    // The X connection is open (a socket beyond the standard numbers), and the readiness line
    // went to /dev/null in place of the closed output.
    ASSERT_TRUE(waitFor([&] { return hasSocket(overlay); }, 10));
    EXPECT_EQ(linkTarget("/proc/" + std::to_string(overlay) + "/fd/1"), "/dev/null");
    // Past start-up, through some ticks.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    int status = 0;
    ASSERT_EQ(::waitpid(overlay, &status, WNOHANG), 0) << "the overlay ended early";

    if (byDone) {
      session().writeState({{"state", "done"}});
    } else {
      ::kill(controller, SIGKILL);
      ::waitpid(controller, nullptr, 0);
    }
    const double at = now();
    double endedAt = 0;
    ASSERT_TRUE(waitFor([&] {
      if (::waitpid(overlay, &status, WNOHANG) != overlay) return false;
      endedAt = now();
      return true;
    }, 5)) << "the overlay outlives its end";
    EXPECT_LT(endedAt - at, kWithinATick);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    if (byDone) ::kill(controller, SIGKILL);
  }
}

TEST_F(NeverHangTest, FifosAsStateAndMarkFileNeverStopTheTicks) {
  std::filesystem::remove(markPath());
  ASSERT_EQ(::mkfifo(session().statePath.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(markPath().c_str(), 0600), 0);
  OwnChild controller;
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}}, controller.pid());
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(session().running());
  ::kill(controller.pid(), SIGKILL);
  ::waitpid(controller.pid(), nullptr, 0);
  const double at = now();
  ASSERT_EQ(session().waitExit(5), 0) << "a tick is stuck on a FIFO";
  EXPECT_LT(session().exitedAt() - at, kWithinATick);
  struct stat st {};
  ASSERT_EQ(::stat(session().statePath.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "nothing was written in the FIFO's place";
}

TEST_F(NeverHangTest, AStateFileWithTheLongestNameGetsEveryWriteBack) {
  session().statePath = session().dir() + "/" + std::string(255, 's');
  auto write = [&](const Json& state) { writeFileAtomically(session().statePath, state.dump()); };
  write({{"state", "active"}, {"hold_countdown_sec", 1}, {"idle_settle_sec", 0}, {"mine", 7}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  write({{"state", "active"}, {"hold_countdown_sec", 1}, {"idle_settle_sec", 0}, {"simulated_touch_seq", 1}, {"mine", 7}});

  // The pause, the figure and the resume, each seen in the file.
  bool paused = false;
  bool counted = false;
  ASSERT_TRUE(waitFor([&] {
    Json s = session().state();
    if (!s.is_object()) return false;
    paused = paused || (s.value("paused_by", "") == "human_hold" && s["countdown_remaining"].is_null());
    counted = counted || s.value("countdown_remaining", Json()) == 1;
    return s.value("resumed_after_hold", false) && s.value("state", "") == "active";
  }, 8)) << session().stateText();
  EXPECT_TRUE(paused);
  EXPECT_TRUE(counted);

  // The automatic stop.
  Json s = session().state();
  s["auto_stop_at"] = wallNow() - 1;
  write(s);
  ASSERT_EQ(session().waitExit(5), 0);
  s = session().state();
  EXPECT_EQ(s["state"], "timed_out_user_away");
  EXPECT_EQ(s["mine"], 7);
  // Only the state file is left in its folder (and the session's own files).
  for (const auto& entry : std::filesystem::directory_iterator(session().dir())) {
    EXPECT_NE(entry.path().filename().string().rfind(".wp", 0), 0u) << "a temporary is left";
  }
}

TEST_F(NeverHangTest, AZombieControllerEndsTheOverlayWithinATick) {
  // waiting_user turns the silence limit off: only the controller's death can end this run.
  session().writeState({{"state", "paused"}, {"waiting_user", true}});
  OwnChild controller;
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "1"}}, controller.pid());
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(session().running());
  controller.killLeavingZombie();
  ASSERT_EQ(::kill(controller.pid(), 0), 0) << "the controller is a zombie";
  const double at = now();
  ASSERT_EQ(session().waitExit(5), 0);
  EXPECT_LT(session().exitedAt() - at, kWithinATick);
}

// The close button, clicked by input that looks like the hardware's (xdotool on the outer display
// of a nested desktop), with the longest state-file name.
class NeverHangNestedTest : public testsupport::SharedDesktopTest<testsupport::DesktopOptions{.nested = true}> {
 protected:
  void hardware(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    auto r = desktop().run(args, 10, {{"DISPLAY", desktop().outerDisplay()}});
    EXPECT_EQ(r.status, 0) << r.err;
  }

 private:
};

TEST_F(NeverHangNestedTest, AStateFileWithTheLongestNameGetsTheClose) {
  Session session(desktop(), 1440, 900);
  session.statePath = session.dir() + "/" + std::string(255, 's');
  writeFileAtomically(session.statePath, Json({{"state", "paused"}, {"step", "Waiting"}, {"mine", 7}}).dump());
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // "Close" in the paused pill: the pill is 520 wide, centred on the 1440-wide screen, 10 below
  // the top, and the button is (452, 6, 60, 26) from the pill's bottom left.
  hardware({"mousemove", std::to_string(460 + 452 + 30), std::to_string(10 + 38 - 6 - 13)});
  hardware({"click", "1"});
  ASSERT_EQ(session.waitExit(3), 0) << session.errors();
  Json closed = session.state();
  EXPECT_EQ(closed.value("state", ""), "done");
  EXPECT_EQ(closed.value("closed_by", ""), "human_close");
  EXPECT_EQ(closed.value("mine", 0), 7);
}

}  // namespace
}  // namespace overlaydesktop
