#pragma once
// `watchpane overlay` on a nested desktop, driven as a controller would: the state file, the
// standard output, the exit status; input from xdotool on the outer display looks like the
// hardware's, on the inner display it is XTEST input.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/wait.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/shared_desktop.h"

namespace overlayinput {

using Json = nlohmann::json;

// Where the overlay's buttons are on the 1440 × 900 screen (top-left origin): the status pill
// is centred and hangs 10 points below the top; in the 480 × 96 prompt pill the first button
// is (20, 12, 210, 32) from its bottom left; in the 520 × 38 paused pill "Close" is
// (452, 6, 60, 26).
struct ScreenPoint {
  int x, y;
};
inline constexpr ScreenPoint kFirstButton{480 + 20 + 105, 10 + 96 - 12 - 16};
inline constexpr ScreenPoint kCloseButton{460 + 452 + 30, 10 + 38 - 6 - 13};

inline double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How an overlay is started beyond its state and input tree.
struct Launch {
  std::string output = {};               // where its standard output goes; a file the test reads if empty
  std::optional<pid_t> controller = {};  // the test itself unless given
  std::map<std::string, std::string> env = {};
};

class Overlay {
 public:
  // inputRoot: the kernel input tree the overlay reads; by default a folder without devices,
  // so the X signal decides whatever the machine's own devices are.
  Overlay(testsupport::DesktopHarness& desktop, const Json& initialState, const std::string& inputRoot = "",
          const Launch& launch = {})
      : desktop_(desktop) {
    char pattern[] = "/tmp/wp-input-e2e-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    statePath = dir_ + "/state.json";
    outPath_ = dir_ + "/out";
    writeState(initialState);
    const std::string program = testsupport::binaryPath("watchpane");
    std::map<std::string, std::string> env = launch.env;
    env["WATCHPANE_INPUT_ROOT"] = inputRoot.empty() ? dir_ : inputRoot;
    // With SIGPIPE as a controller leaves it for its children (the test itself ignores it, and
    // an ignored signal stays ignored across exec).
    pid = desktop_.spawn({"/bin/sh", "-c",
                          "exec env --default-signal=PIPE \"$0\" overlay \"$1\" \"$2\" >\"$3\" 2>\"$4.err\"", program,
                          statePath, std::to_string(launch.controller.value_or(::getpid())),
                          launch.output.empty() ? outPath_ : launch.output, outPath_},
                         env);
  }
  ~Overlay() {
    if (running()) {
      ::kill(pid, SIGTERM);
      waitExit(2);
    }
    std::filesystem::remove_all(dir_);
  }

  // The readiness line came.
  bool waitReady(double timeoutSec = 10) {
    return waitFor([&] { return output().find('\n') != std::string::npos; }, timeoutSec);
  }

  void writeState(const Json& state) {
    const std::string tmp = statePath + ".tmp";
    std::ofstream(tmp) << state.dump();
    std::filesystem::rename(tmp, statePath);
  }
  std::string stateText() const {
    std::ifstream in(statePath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  Json state() const { return Json::parse(stateText(), nullptr, false); }
  std::string output() const {
    std::ifstream in(outPath_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // What it wrote on standard error (nothing, normally), for failure messages.
  std::string errors() const {
    std::ifstream in(outPath_ + ".err");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The lines after the readiness line.
  std::vector<Json> answers() const {
    std::vector<Json> lines;
    std::istringstream in(output());
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
      if (!first) lines.push_back(Json::parse(line, nullptr, false));
      first = false;
    }
    return lines;
  }

  bool running() {
    if (exitStatus_) return false;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      exitSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return false;
    }
    return true;
  }
  std::optional<int> waitExit(double timeoutSec) {
    waitFor([&] { return !running(); }, timeoutSec);
    return exitStatus_;
  }
  // The signal that ended it, if one did.
  int exitSignal() const { return exitSignal_; }
  std::string dir() const { return dir_; }

  static bool waitFor(const std::function<bool()>& done, double timeoutSec) {
    return testsupport::waitFor(done, timeoutSec);
  }

  std::string statePath;
  pid_t pid = -1;

 private:
  testsupport::DesktopHarness& desktop_;
  std::string dir_;
  std::string outPath_;
  std::optional<int> exitStatus_;
  int exitSignal_ = 0;
};

class OverlayInputTest : public testsupport::SharedDesktopTest<testsupport::DesktopOptions{.nested = true}> {
 protected:

  // Starts the overlay and waits for its readiness line and a few ticks.
  std::unique_ptr<Overlay> start(const Json& state, const std::string& inputRoot = "") {
    auto overlay = std::make_unique<Overlay>(desktop(), state, inputRoot);
    EXPECT_TRUE(overlay->waitReady()) << "no readiness line";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return overlay;
  }

  void hardware(std::vector<std::string> args) { xdotool(desktop().outerDisplay(), std::move(args)); }
  void synthetic(std::vector<std::string> args) { xdotool(desktop().display(), std::move(args)); }
  void hardwareMoveTo(ScreenPoint p) { hardware({"mousemove", std::to_string(p.x), std::to_string(p.y)}); }
  void syntheticMoveTo(ScreenPoint p) { synthetic({"mousemove", std::to_string(p.x), std::to_string(p.y)}); }


 private:
  void xdotool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    auto r = desktop().run(args, 10, {{"DISPLAY", display}});
    EXPECT_EQ(r.status, 0) << r.err;
  }
};

}  // namespace overlayinput
