// The overlay against a controller that does everything it may do at its worst: rewrites the
// state file a thousand times a second, never reads the overlay's output or closes its end, sends
// text no line can show, takes the state file away, or ends the overlay with a signal. The
// person's touch must still pause the agent, and the overlay must still end with its controller.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "tests/support/run_binary.h"
#include "tests/desktop/kernel_overlay_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::kFirstButton;
using overlayinput::Launch;
using overlayinput::Overlay;
using overlayinput::seconds;
using namespace kernelinput;

constexpr int kDevices[] = {kMouse, kKeyboard, kUinput};
// One tick is 0.08 s plus its work; a process start and a poll on a busy machine add more.
constexpr double kWithinATick = 0.5 + testsupport::kExitScanSeconds;
// A touch reaches the file within a tick or two.
constexpr double kTakeover = 0.5;

bool pausedState(const Json& s) { return s.is_object() && s.value("state", "") == "paused"; }

// The overlay's pause for the person's touch, found in the file's text without parsing what may
// be a megabyte on every poll (the overlay writes compact JSON).
bool heldForThePerson(const std::string& text) {
  return text.find("\"state\":\"paused\"") != std::string::npos &&
         text.find("\"paused_by\":\"human_hold\"") != std::string::npos;
}

// The start of a file for a failure message.
std::string head(const std::string& text) { return text.substr(0, 300); }

// A process standing in for the controller, which the test can kill.
class Controller {
 public:
  explicit Controller(testsupport::DesktopHarness& desktop) : pid(desktop.spawn({"sleep", "120"})) {}
  ~Controller() { kill(); }
  void kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  pid_t pid;
};

// A pipe whose write end the overlay gets as its standard output (through /proc, so nothing
// else inherits it).
class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0); }
  ~Pipe() {
    closeReader();
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  std::string writerPath() const { return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fds_[1]); }
  // Fills it until a write would wait: nobody reads.
  size_t fill() {
    ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    const std::string block(4096, '.');
    size_t total = 0;
    for (;;) {
      const ssize_t n = ::write(fds_[1], block.data(), block.size());
      if (n <= 0) break;
      total += static_cast<size_t>(n);
    }
    const ssize_t n = ::write(fds_[1], ".", 1);  // the last bytes a page does not take
    return total + (n > 0 ? 1 : 0);
  }
  // Everything readable within the time given.
  std::string drain(double timeoutSec) {
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    std::string out;
    const double until = seconds() + timeoutSec;
    char buf[65536];
    while (seconds() < until) {
      const ssize_t n = ::read(fds_[0], buf, sizeof buf);
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
      } else {
        pause(0.02);
      }
    }
    return out;
  }
  void closeReader() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    fds_[0] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

std::string linkTarget(const std::string& path) {
  char buf[256];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

class ControllerFaultsTest : public KernelInputTest {
 protected:
  // Started on the input tree, as the launch says; up once it holds every device open.
  std::unique_ptr<Overlay> launch(const Json& state, const Launch& how = {}) {
    auto overlay = std::make_unique<Overlay>(desktop(), state, tree.root(), how);
    connectDevices(*overlay);
    return overlay;
  }
  void connectDevices(Overlay& overlay) {
    for (int n : kDevices) EXPECT_TRUE(tree.connect(n, 10)) << "event" << n << " was not opened: " << overlay.errors();
    pause(0.4);
  }
  // For the next overlay of the same test.
  void disconnectDevices() {
    for (int n : kDevices) tree.disconnect(n);
  }

  // One move of the person's hand; the time it was made.
  double touch() {
    const double at = seconds();
    EXPECT_TRUE(tree.move(kMouse, 5, 0));
    return at;
  }

  // A touch pauses the agent within the takeover time.
  void expectTouchPauses(Overlay& overlay) {
    const double at = touch();
    const auto held = [&] { return heldForThePerson(overlay.stateText()); };
    ASSERT_TRUE(testsupport::waitFor(held, 3, std::chrono::milliseconds(10))) << head(overlay.stateText());
    EXPECT_LT(seconds() - at, kTakeover);
  }

  // The controller dies: the overlay ends within the time given, with status 0.
  void expectEndsWithItsController(Overlay& overlay, Controller& controller, double withinSec) {
    ASSERT_TRUE(overlay.running()) << "ended early";
    controller.kill();
    const double at = seconds();
    ASSERT_EQ(overlay.waitExit(5), 0) << "signal " << overlay.exitSignal();
    EXPECT_LT(seconds() - at, withinSec);
  }

  // The person presses the prompt's first button.
  void answerPrompt() {
    personMoveTo(kFirstButton);
    kernelPressAndClick(kMouse);
  }
};

// Reads, merges its own key and writes the state file back, a thousand times a second, keeping
// whatever state it read: what it sees is what the agent obeys.
class BusyController {
 public:
  explicit BusyController(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}
  ~BusyController() {
    stop_ = true;
    thread_.join();
  }
  int pausesSeen() const { return pauses_; }
  bool lastSeenActive() const { return lastActive_; }

 private:
  void run() {
    const std::string tmp = path_ + ".busy";
    bool wasPaused = false;
    for (long n = 0; !stop_; ++n) {
      std::ifstream in(path_);
      std::stringstream text;
      text << in.rdbuf();
      Json state = Json::parse(text.str(), nullptr, false);
      if (state.is_object()) {
        const bool isPaused = pausedState(state);
        if (isPaused && !wasPaused) ++pauses_;
        wasPaused = isPaused;
        lastActive_ = state.value("state", "") == "active";
        state["controller_writes"] = n;
        std::ofstream(tmp) << state.dump();
        std::filesystem::rename(tmp, path_);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(1000));
    }
  }

  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<int> pauses_{0};
  std::atomic<bool> lastActive_{true};
  std::thread thread_;
};

TEST_F(ControllerFaultsTest, ABusyControllerSeesEveryTouchAsAPauseAndEveryResume) {
  auto overlay = launch({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}});
  BusyController controller(overlay->statePath);
  pause(0.3);
  constexpr int kTouches = 20;
  for (int i = 1; i <= kTouches; ++i) {
    SCOPED_TRACE("touch " + std::to_string(i));
    touch();
    EXPECT_TRUE(Overlay::waitFor([&] { return controller.pausesSeen() >= i; }, 3)) << head(overlay->stateText());
    // Only a resume the controller saw makes the next touch a touch of its own.
    ASSERT_TRUE(Overlay::waitFor([&] { return controller.pausesSeen() >= i && controller.lastSeenActive(); }, 4))
        << "the resume was lost: " << head(overlay->stateText());
  }
  EXPECT_EQ(controller.pausesSeen(), kTouches);
  EXPECT_TRUE(overlay->running());
}

// A controller in C that merges correctly (keeps every key, writes nothing while it reads the
// pause, takes the run back keeping the hold's mark) and rewrites the file as fast as it can, a
// thousand times a second and more, without reading again before its rename: most of the
// overlay's pauses are undone by a write made from an older reading, again and again. Every
// touch still reaches it as a pause before the hold ends, a touch that comes before the overlay
// has seen the controller take the last hold back included.
TEST_F(ControllerFaultsTest, AMergingControllerAtFullSpeedSeesEveryTouchAsAPause) {
  auto overlay = launch({{"controller_writes", "0000000000"},
                         {"state", "active"},
                         {"idle_settle_sec", 0.15},
                         {"hold_countdown_sec", 8}});
  const std::string log = std::filesystem::path(overlay->statePath).parent_path() / "pauses";
  const pid_t controller =
      desktop().spawn({testsupport::binaryPath("wp-merging-controller"), overlay->statePath, log, "900"});
  ASSERT_GT(controller, 0);
  const auto pausesSeen = [&] {
    std::ifstream in(log);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  };
  // Running, and writing: a controller still starting (slow on a busy machine or in the
  // sanitizer build) would miss the first touch's hold whatever the overlay did.
  ASSERT_TRUE(Overlay::waitFor(
      [&] { return overlay->stateText().find("\"controller_writes\":\"0000000000\"") == std::string::npos; }, 10));
  pause(0.3);
  constexpr int kTouches = 40;
  int lost = 0;
  std::string lostAt;  // which touches, and the file as the test last saw it then
  for (int i = 0; i < kTouches; ++i) {
    const int before = pausesSeen();
    touch();
    // The hold lasts the settle time and the 8 s countdown from the touch; a pause the
    // controller has not read by its end is lost.
    if (!Overlay::waitFor([&] { return pausesSeen() > before; }, 8)) {
      ++lost;
      lostAt += "\ntouch " + std::to_string(i + 1) + ": " + head(overlay->stateText());
    }
    // The controller has taken the run back; the person's input is old by the next touch.
    pause(0.4);
  }
  ::kill(controller, SIGKILL);
  ::waitpid(controller, nullptr, 0);
  EXPECT_EQ(lost, 0) << "of " << kTouches << " touches" << lostAt;
  EXPECT_TRUE(overlay->running()) << "signal " << overlay->exitSignal() << "; " << head(overlay->stateText()) << "\n"
                                  << overlay->errors();
}

TEST_F(ControllerFaultsTest, AFullPipeNobodyReadsStallsNothingAndGetsItsLinesInOrderOnceRead) {
  Pipe pipe;
  const size_t filled = pipe.fill();
  Controller controller(desktop());
  auto overlay = launch({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send?"}}}},
                             {.output = pipe.writerPath(), .controller = controller.pid});
  answerPrompt();
  pause(0.4);
  overlay->writeState({{"state", "active"}});
  pause(0.3);
  expectTouchPauses(*overlay);

  // Read at last: the filling, then the readiness line and the answer, whole and in order.
  const std::string read = pipe.drain(1.0);
  ASSERT_GE(read.size(), filled);
  EXPECT_EQ(read.substr(0, filled), std::string(filled, '.'));
  const std::string lines = read.substr(filled);
  EXPECT_EQ(lines.rfind("{\"overlay_ready\":\"visible\"}\n{\"answer\":\"yes\",\"ask\":\"a1\",", 0), 0u) << lines;

  pipe.fill();  // full again, and stays so
  expectEndsWithItsController(*overlay, controller, kWithinATick);
}

TEST_F(ControllerFaultsTest, AReaderThatClosedItsEndNeitherKillsNorStallsTheOverlay) {
  Controller controller(desktop());
  Pipe pipe;
  const Json prompt{{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send?"}}}};
  auto overlay = std::make_unique<Overlay>(desktop(), prompt, tree.root(),
                                           Launch{.output = pipe.writerPath(), .controller = controller.pid});
  // Closed as soon as the overlay holds the pipe: its readiness line, or its answer, meets no reader.
  ASSERT_TRUE(Overlay::waitFor([&] {
    return linkTarget("/proc/" + std::to_string(overlay->pid) + "/fd/1").rfind("pipe:", 0) == 0;
  }, 5));
  pipe.closeReader();
  connectDevices(*overlay);
  answerPrompt();
  pause(0.4);
  ASSERT_TRUE(overlay->running()) << "signal " << overlay->exitSignal();
  overlay->writeState({{"state", "active"}});
  pause(0.3);
  expectTouchPauses(*overlay);
  expectEndsWithItsController(*overlay, controller, kWithinATick);
}

TEST_F(ControllerFaultsTest, TextNoLineCanShowIsCutBeforeItCostsATick) {
  const auto marks = [](int n) {
    std::string m;
    for (int i = 0; i < n; ++i) m += "\u0301";
    return m;
  };
  struct Case {
    const char* name;
    Json state;
    bool touchPauses;  // no prompt on screen
  } cases[] = {
      {"a letter with 60 000 marks as the step line", {{"state", "active"}, {"step_line", "a" + marks(60000)}}, true},
      {"a step of a million letters", {{"state", "active"}, {"step", std::string(1000000, 'w')}}, true},
      {"a question and titles of 20 000 marks",
       {{"state", "paused"},
        {"ask", {{"id", "q"}, {"prompt", "a" + marks(20000)}, {"yes", "b" + marks(20000)}, {"back", marks(20000)}}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Controller controller(desktop());
    auto overlay = launch(c.state, {.controller = controller.pid});
    ASSERT_TRUE(overlay->waitReady()) << overlay->errors();
    if (c.touchPauses) expectTouchPauses(*overlay);
    expectEndsWithItsController(*overlay, controller, 1.0);
    disconnectDevices();
  }
}

TEST_F(ControllerFaultsTest, AStateFileLargerThanTheBoundReadsAsUnreadable) {
  Controller controller(desktop());
  auto overlay = launch({{"state", "active"}}, {.controller = controller.pid});
  // Two megabytes of a paused state: as unreadable as a malformed file, so the run is active.
  overlay->writeState({{"state", "paused"}, {"padding", std::string(2 << 20, 'p')}});
  pause(0.3);
  expectTouchPauses(*overlay);
  const Json written = overlay->state();
  EXPECT_FALSE(written.contains("padding")) << "written from an empty object, as for a malformed file";
  expectEndsWithItsController(*overlay, controller, 1.0);
}

// The file taken away in each way the modification date can no longer be read; the overlay
// ends once that has lasted longer than the silence limit, and writes nothing.
TEST_F(ControllerFaultsTest, AStateFileThatIsGoneEndsTheRunAtTheSilenceLimit) {
  enum class Gone { Removed, FolderRemoved, LinkLoop };
  for (const Gone gone : {Gone::Removed, Gone::FolderRemoved, Gone::LinkLoop}) {
    SCOPED_TRACE(static_cast<int>(gone));
    Overlay overlay(desktop(), Json{{"state", "active"}}, "", {.env = {{"KOVA_OVERLAY_MAX_SILENCE_SEC", "2"}}});
    ASSERT_TRUE(overlay.waitReady()) << overlay.errors();
    // Kept fresh through some ticks, so only the file's going can end the run.
    for (int i = 0; i < 3; ++i) {
      overlay.writeState({{"state", "active"}});
      pause(0.2);
    }
    overlay.writeState({{"state", "active"}});
    switch (gone) {
      case Gone::Removed:
        std::filesystem::remove(overlay.statePath);
        break;
      case Gone::FolderRemoved:
        std::filesystem::rename(overlay.dir(), overlay.dir() + ".gone");
        break;
      case Gone::LinkLoop:
        std::filesystem::remove(overlay.statePath);
        std::filesystem::create_symlink(overlay.statePath, overlay.statePath);
        break;
    }
    const double at = seconds();
    const std::optional<int> status = overlay.waitExit(5);
    const double took = seconds() - at;
    // Left as the test left it: nothing written in the file's place.
    EXPECT_EQ(std::filesystem::symlink_status(overlay.statePath).type(),
              gone == Gone::LinkLoop ? std::filesystem::file_type::symlink : std::filesystem::file_type::not_found);
    if (gone == Gone::FolderRemoved) std::filesystem::rename(overlay.dir() + ".gone", overlay.dir());
    ASSERT_EQ(status, 0);
    EXPECT_GT(took, 1.9);
    EXPECT_LT(took, 2 + 1.0);
    EXPECT_EQ(overlay.output(), "{\"overlay_ready\":\"visible\"}\n");
  }
}

TEST_F(ControllerFaultsTest, TermIntAndHupEndTheOverlayWithStatusZeroWritingNothingMore) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    for (const bool holding : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (holding ? ", during a hold" : ""));
      auto overlay = launch({{"state", "active"}, {"idle_settle_sec", 5}});
      ASSERT_TRUE(overlay->waitReady());
      if (holding) expectTouchPauses(*overlay);
      const std::string before = overlay->output();
      const Json state = overlay->state();
      ::kill(overlay->pid, sig);
      EXPECT_EQ(overlay->waitExit(3), 0) << "signal " << overlay->exitSignal();
      EXPECT_EQ(overlay->output(), before);
      EXPECT_EQ(overlay->state(), state);
      disconnectDevices();
    }
  }
}

}  // namespace
