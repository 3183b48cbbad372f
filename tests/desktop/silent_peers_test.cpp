// A peer that accepts a connection and never answers (a stopped compositor, a hung bus): every
// program still ends within 2 s with its own line, and doctor names the peer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <tuple>
#include <atomic>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/run_binary.h"
#include "tests/support/shared_desktop.h"

namespace {

constexpr double kWithinSec = 2.0 + testsupport::kExitScanSeconds;

// A socket that takes connections into its backlog and never reads or writes a byte.
class SilentSocket {
 public:
  explicit SilentSocket(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 64) == 0;
  }
  ~SilentSocket() {
    if (fd_ >= 0) ::close(fd_);
    std::filesystem::remove(path_);
  }
  bool ok() const { return ok_; }
  int fd() const { return fd_; }

 private:
  std::string path_;
  int fd_ = -1;
  bool ok_ = false;
};

// A socket that takes each connection and hangs up at once (a compositor that dies while a
// client connects).
class HangUpSocket {
 public:
  explicit HangUpSocket(const std::string& path) : silent_(path) {
    fd_ = silent_.fd();
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
          const int c = ::accept(fd_, nullptr, nullptr);
          if (c >= 0) ::close(c);
        }
      }
    });
  }
  ~HangUpSocket() {
    stop_ = true;
    thread_.join();
  }
  bool ok() const { return silent_.ok(); }

 private:
  SilentSocket silent_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// An X server that takes connections and never answers their set-up (a stopped server), on
// the abstract socket Xlib tries first for ":N", so nothing is made in the socket folder.
class SilentXServer {
 public:
  SilentXServer() {
    for (int n = 900; n < 1000 && display_.empty(); ++n) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
      name.copy(addr.sun_path + 1, sizeof addr.sun_path - 2);  // sun_path[0] stays 0: abstract
      const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
      if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd, 64) == 0) {
        fd_ = fd;
        display_ = ":" + std::to_string(n);
      } else {
        ::close(fd);
      }
    }
  }
  ~SilentXServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  const std::string& display() const { return display_; }

 private:
  int fd_ = -1;
  std::string display_;
};

constexpr testsupport::DesktopOptions kAccessible{.accessibility = true};

class SilentPeers : public testsupport::SharedDesktopTest<kAccessible> {
 protected:
  void SetUp() override {
    SharedDesktopTest::SetUp();
    char tmpl[] = "/tmp/wp-silent-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  struct Timed {
    testsupport::RunResult r;
    double seconds = 0;
  };
  Timed run(const std::string& program, const std::vector<std::string>& args,
            std::map<std::string, std::string> env) {
    std::vector<std::string> argv{testsupport::binaryPath(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    Timed t{desktop().run(argv, 30, env), 0};
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
  }

  std::string dir_;
};

TEST_F(SilentPeers, EachProgramEndsWithinTwoSecondsWithItsLine) {
  SilentSocket compositor(dir_ + "/wayland-silent");
  SilentSocket accessibilityBus(dir_ + "/a11y-silent");
  SilentSocket sessionBus(dir_ + "/session-silent");
  HangUpSocket hangingUp(dir_ + "/wayland-gone");
  SilentXServer xServer;
  ASSERT_FALSE(xServer.display().empty());
  ASSERT_TRUE(hangingUp.ok());
  ASSERT_TRUE(compositor.ok());
  ASSERT_TRUE(accessibilityBus.ok());
  ASSERT_TRUE(sessionBus.ok());
  const std::map<std::string, std::string> silentCompositor{
      {"WAYLAND_DISPLAY", dir_ + "/wayland-silent"}, {"XDG_RUNTIME_DIR", dir_}, {"-AT_SPI_BUS_ADDRESS", ""}};
  const std::map<std::string, std::string> goneCompositor{
      {"WAYLAND_DISPLAY", dir_ + "/wayland-gone"}, {"XDG_RUNTIME_DIR", dir_}, {"-AT_SPI_BUS_ADDRESS", ""}};
  // The accessibility bus named by the variable; the session bus (where doctor asks for the
  // accessibility switch, and where the bus is looked up without the root window's note).
  const std::map<std::string, std::string> silentAccessibilityBus{
      {"AT_SPI_BUS_ADDRESS", "unix:path=" + dir_ + "/a11y-silent"}, {"-WAYLAND_DISPLAY", ""}};
  const std::map<std::string, std::string> silentSessionBus{
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_ + "/session-silent"},
      {"-AT_SPI_BUS_ADDRESS", ""},
      {"-WAYLAND_DISPLAY", ""}};

  const std::map<std::string, std::string> silentX{{"DISPLAY", xServer.display()}, {"-WAYLAND_DISPLAY", ""}};

  struct Case {
    std::string peer;
    std::map<std::string, std::string> env;
    std::string program;
    std::vector<std::string> args;
    std::string line;  // what the output holds
  };
  std::vector<Case> cases;
  for (const auto& [peer, env, doctorLine] :
       {std::tuple{"compositor", silentCompositor, "no compositor answers at WAYLAND_DISPLAY " + dir_ + "/wayland-silent"},
        std::tuple{"compositor that hangs up", goneCompositor,
                   "no compositor answers at WAYLAND_DISPLAY " + dir_ + "/wayland-gone"},
        std::tuple{"accessibility bus", silentAccessibilityBus,
                   std::string("the accessibility bus named by AT_SPI_BUS_ADDRESS does not answer")},
        std::tuple{"session bus", silentSessionBus, std::string("the session bus does not say whether")},
        std::tuple{"X server", silentX, "X display " + xServer.display() + " does not answer"}}) {
    cases.push_back({peer, env, "watchpane", {"snapshot", "com.example.Target"}, "\"target_bundle\":\"com.example.Target\""});
    cases.push_back({peer, env, "watchpane", {"doctor"}, doctorLine});
    cases.push_back({peer, env, "rowpeek", {}, "{\"error\":"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("silent " + c.peer + ": " + c.program + (c.args.empty() ? "" : " " + c.args[0]));
    Timed t = run(c.program, c.args, c.env);
    EXPECT_FALSE(t.r.timedOut) << "never ends";
    EXPECT_LT(t.seconds, kWithinSec);
    EXPECT_EQ(t.r.signal, 0);
    EXPECT_NE(t.r.out.find(c.line), std::string::npos) << t.r.out;
    EXPECT_TRUE(!t.r.out.empty() && t.r.out.back() == '\n');
    EXPECT_EQ(t.r.err, "");
  }
}

}  // namespace
