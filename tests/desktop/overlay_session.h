#pragma once
// `watchpane overlay` on a headless desktop, run as a controller runs it: the state file, the
// environment, standard output, the exit status, screenshots of the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <cstdio>
#include <map>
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

namespace overlaydesktop {

using Json = nlohmann::json;

inline double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds since 1970, as the state file's times are written.
inline double wallNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

using testsupport::waitFor;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Window geometry as X reports it: the panel's pixels on the root window.
struct Geometry {
  int width = 0, height = 0, x = 0, y = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

// Every overlay window that is mapped, from xwininfo.
inline std::vector<Geometry> overlayWindows(testsupport::DesktopHarness& desktop) {
  std::vector<Geometry> out;
  auto r = desktop.run({"xwininfo", "-root", "-children"});
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("\"watchpane overlay\"") == std::string::npos) continue;
    const auto close = line.find(')');
    Geometry g;
    if (close == std::string::npos ||
        std::sscanf(line.c_str() + close + 1, " %dx%d+%d+%d", &g.width, &g.height, &g.x, &g.y) != 4) {
      continue;
    }
    const auto id = line.substr(0, line.find(' ', line.find("0x")));
    auto info = desktop.run({"xwininfo", "-id", id.substr(id.find("0x"))});
    if (info.out.find("Map State: IsViewable") != std::string::npos) out.push_back(g);
  }
  return out;
}

inline bool has(const std::vector<Geometry>& windows, Geometry g) {
  return std::find(windows.begin(), windows.end(), g) != windows.end();
}

inline std::string describe(const std::vector<Geometry>& windows) {
  std::ostringstream os;
  for (const Geometry& g : windows) os << g << " ";
  return os.str();
}

// The glow shows in four windows along a monitor's edges, none over its middle: top and bottom
// as wide as the monitor and as deep as the corners' curve, left and right between them.
inline bool glowAlong(const std::vector<Geometry>& windows, Geometry m) {
  for (const Geometry& top : windows) {
    if (top.x != m.x || top.y != m.y || top.width != m.width || top.height <= 0 || top.height * 8 > m.height) continue;
    const int c = top.height;
    const int between = m.height - 2 * c;
    for (const Geometry& left : windows) {
      if (left.x != m.x || left.y != m.y + c || left.height != between || left.width > c) continue;
      const int d = left.width;
      if (has(windows, {m.width, c, m.x, m.y + m.height - c}) &&
          has(windows, {d, between, m.x + m.width - d, m.y + c})) {
        return true;
      }
    }
  }
  return false;
}

// A screenshot of the root window as 8-bit RGB.
struct Shot {
  int width = 0;
  int height = 0;
  std::string rgb;
  struct Pixel {
    int r, g, b;
  };
  Pixel at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    auto c = [&](size_t k) { return static_cast<int>(static_cast<unsigned char>(rgb[i + k])); };
    return {c(0), c(1), c(2)};
  }
};

#ifdef WP_NO_XINPUT_PRELOAD
// LD_PRELOAD that takes XInput2 away from watchpane (WP_NO_XINPUT_PRELOAD), after the
// sanitizer's runtime where the build has one, which must be loaded before any other library.
inline std::string noXInputPreload(testsupport::DesktopHarness& desktop) {
  std::string preload = WP_NO_XINPUT_PRELOAD;
  auto r = desktop.run({"ldd", testsupport::binaryPath("watchpane")});
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto arrow = line.find("=> ");
    if (line.find("libasan.so") == std::string::npos || arrow == std::string::npos) continue;
    const std::string path = line.substr(arrow + 3, line.find(" (", arrow) - arrow - 3);
    preload = path + ":" + preload;
  }
  return preload;
}
#endif

class Session {
 public:
  Session(testsupport::DesktopHarness& desktop, int width, int height) : desktop_(desktop), width_(width), height_(height) {
    char pattern[] = "/tmp/wp-overlay-desktop-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    statePath = dir_ + "/state.json";
    home = dir_ + "/home";
    std::filesystem::create_directories(home + "/Library/Caches/KOVA/ui_action");
  }
  ~Session() {
    stop();
    std::filesystem::remove_all(dir_);
  }

  // Starts the overlay with the given controller pid (the test itself unless told otherwise).
  void start(const std::map<std::string, std::string>& env = {}, std::optional<pid_t> controller = std::nullopt) {
    std::map<std::string, std::string> all = env;
    all["HOME"] = home;
    const std::string out = dir_ + "/out";
    pid_ = desktop_.spawn({"/bin/sh", "-c", "exec \"$0\" overlay \"$1\" \"$2\" >\"$3\" 2>\"$4\"",
                           testsupport::binaryPath("watchpane"), statePath,
                           std::to_string(controller.value_or(::getpid())), out, dir_ + "/err"},
                          all);
  }
  void stop() {
    if (pid_ > 0 && running()) {
      ::kill(pid_, SIGTERM);
      waitExit(2);
    }
  }

  void writeState(const Json& state) {
    const std::string tmp = statePath + ".tmp";
    std::ofstream(tmp) << state.dump();
    std::filesystem::rename(tmp, statePath);
  }
  std::string stateText() const { return readFile(statePath); }
  Json state() const { return Json::parse(stateText(), nullptr, false); }
  void writeMark(const std::string& text) {
    std::ofstream(home + "/Library/Caches/KOVA/ui_action/last_mark") << text;
  }

  std::string output() const { return readFile(dir_ + "/out"); }
  std::string errors() const { return readFile(dir_ + "/err"); }
  bool waitReady(double timeoutSec = 10) {
    return waitFor([&] { return output().find('\n') != std::string::npos; }, timeoutSec);
  }

  bool running() {
    if (exitStatus_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      exitedAt_ = now();
      return false;
    }
    return true;
  }
  std::optional<int> waitExit(double timeoutSec) {
    waitFor([&] { return !running(); }, timeoutSec);
    return exitStatus_;
  }
  double exitedAt() const { return exitedAt_; }

  Shot screenshot() {
    const std::string path = dir_ + "/shot.rgb";
    auto r = desktop_.run({"import", "-window", "root", "-depth", "8", "rgb:" + path}, 20);
    EXPECT_EQ(r.status, 0) << r.err;
    Shot s{width_, height_, readFile(path)};
    EXPECT_EQ(s.rgb.size(), static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
    return s;
  }

  std::string dir() const { return dir_; }
  std::string statePath;
  std::string home;

 private:
  testsupport::DesktopHarness& desktop_;
  int width_;
  int height_;
  std::string dir_;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  double exitedAt_ = 0;
};

// A desktop of the given size shared by the suite, and a fresh overlay session for each test.
template <int Width, int Height>
class OverlaySessionTest : public testsupport::SharedDesktopTest<testsupport::DesktopOptions{Width, Height}> {
 protected:
  void SetUp() override {
    testsupport::SharedDesktopTest<testsupport::DesktopOptions{Width, Height}>::SetUp();
    if (this->IsSkipped() || this->HasFatalFailure()) return;
    session_ = std::make_unique<Session>(this->desktop(), Width, Height);
  }
  void TearDown() override { session_.reset(); }

  Session& session() { return *session_; }

 private:
  std::unique_ptr<Session> session_;
};

}  // namespace overlaydesktop
