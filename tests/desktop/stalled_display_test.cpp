// An X server that stops answering in the middle of a run (stopped with SIGSTOP, a hung machine
// behind a remote display): every program ends within 2 s with the outcome it gives for a lost
// display, however far it had got.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/desktop/input_overlay_fixture.h"
#include "tests/support/desktop_harness.h"
#include "tests/support/run_binary.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kWithinSec = 2.0 + testsupport::kExitScanSeconds;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Binds an abstract socket at the name Xlib tries first for display ":n"; -1 when taken.
int bindAbstractDisplay(int n) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
  name.copy(addr.sun_path + 1, sizeof addr.sun_path - 2);
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(fd, 64) == 0) return fd;
  ::close(fd);
  return -1;
}

// A connection to the real server of display ":n" (its socket in the X socket folder).
int connectDisplay(const std::string& display) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Stands between the programs and a real server and, once the first connection has had the given
// number of answers (its set-up included), stops passing anything either way, on every
// connection, new ones included: the server as a program sees it when it is stopped right there.
class FreezingProxy {
 public:
  FreezingProxy(std::string upstream, int freezeAfter) : upstream_(std::move(upstream)), freezeAfter_(freezeAfter) {
    for (int n = 850; n < 950 && listen_ < 0; ++n) {
      listen_ = bindAbstractDisplay(n);
      if (listen_ >= 0) display_ = ":" + std::to_string(n);
    }
    if (listen_ >= 0) thread_ = std::thread([this] { run(); });
  }
  ~FreezingProxy() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (const Link& l : links_) {
      ::close(l.client);
      if (l.server >= 0) ::close(l.server);
    }
    if (listen_ >= 0) ::close(listen_);
  }
  const std::string& display() const { return display_; }
  int connections() const { return connections_; }
  std::optional<Clock::time_point> frozenAt() const {
    std::lock_guard lock(mutex_);
    return frozenAt_;
  }

 private:
  struct Link {
    int client;
    int server;  // -1: taken while frozen, never passed on
    bool first;
    bool open = true;
  };

  void run() {
    int answers = 0;
    while (!stop_) {
      const bool frozen = frozenAt().has_value();
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      std::vector<std::pair<size_t, bool>> of;  // link, from the server
      for (size_t i = 0; i < links_.size() && !frozen; ++i) {
        if (!links_[i].open || links_[i].server < 0) continue;
        fds.push_back({links_[i].client, POLLIN, 0});
        of.emplace_back(i, false);
        fds.push_back({links_[i].server, POLLIN, 0});
        of.emplace_back(i, true);
      }
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
          ++connections_;
          links_.push_back({client, frozen ? -1 : connectDisplay(upstream_), links_.empty()});
        }
      }
      for (size_t k = 1; k < fds.size(); ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        Link& l = links_[of[k - 1].first];
        const bool fromServer = of[k - 1].second;
        if (!l.open) continue;
        char buf[65536];
        const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
        if (n <= 0 || !writeAll(fromServer ? l.client : l.server, buf, static_cast<size_t>(n))) {
          l.open = false;
          ::shutdown(l.client, SHUT_RDWR);
          continue;
        }
        if (fromServer && l.first && ++answers >= freezeAfter_ && !frozenAt()) {
          std::lock_guard lock(mutex_);
          frozenAt_ = Clock::now();
        }
      }
    }
  }

  std::string upstream_;
  int freezeAfter_;
  int listen_ = -1;
  std::string display_;
  std::vector<Link> links_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::optional<Clock::time_point> frozenAt_;
  std::thread thread_;
};

class StalledDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    char tmpl[] = "/tmp/wp-stalled-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (desktop_ && desktop_->serverPid() > 1) ::kill(desktop_->serverPid(), SIGCONT);
    desktop_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  testsupport::DesktopHarness& desktop() {
    if (!desktop_) desktop_ = std::make_unique<testsupport::DesktopHarness>();
    return *desktop_;
  }

  std::string dir_;
  std::unique_ptr<testsupport::DesktopHarness> desktop_;
};

// Each program, with the server gone silent after its first connection's n-th answer: early in
// the connection's set-up, right after it, and on through the program's own requests. Whatever
// it was waiting for, it ends within 2 s of the silence with its line for a lost display (or its
// ordinary line, when it had finished before).
TEST_F(StalledDisplayTest, EachProgramEndsWithinTwoSecondsOfTheSilenceWithItsLine) {
  ASSERT_TRUE(desktop().ok()) << desktop().error();
  const std::string state = dir_ + "/state.json";
  std::ofstream(state) << R"({"state":"active"})";
  struct Case {
    std::string name;
    std::string program;
    std::vector<std::string> args;
    int status;
    std::string line;  // what its output holds
  };
  const Case cases[] = {
      {"snapshot", "watchpane", {"snapshot", "com.example.Target"}, 0, "\"target_bundle\":\"com.example.Target\""},
      {"restore", "watchpane", {"restore", R"({"bundle":"com.example.Gone","window_title":"Gone"})"}, 1, "\"restored\":false"},
      {"rowpeek", "rowpeek", {}, 0, "\"rows\":[]"},
      {"overlay", "watchpane", {"overlay", state, "0"}, 0, ""},
  };
  for (const Case& c : cases) {
    bool stalledMidRun = false;  // silent after the connection was made, and waited on
    for (const int answers : {1, 3, 6, 10, 16, 24, 40}) {
      SCOPED_TRACE(c.name + ", silent after " + std::to_string(answers) + " answers");
      FreezingProxy proxy(desktop().display(), answers);
      ASSERT_FALSE(proxy.display().empty());
      std::vector<std::string> argv{testsupport::binaryPath(c.program)};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      const Clock::time_point started = Clock::now();
      const testsupport::RunResult r = desktop().run(
          argv, 20,
          {{"DISPLAY", proxy.display()}, {"-WAYLAND_DISPLAY", ""}, {"-AT_SPI_BUS_ADDRESS", ""},
           {"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}, {"WATCHPANE_INPUT_ROOT", dir_}});
      const double took = secondsSince(started);
      const std::optional<Clock::time_point> frozen = proxy.frozenAt();
      EXPECT_FALSE(r.timedOut) << "never ends";
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, c.status) << r.out;
      EXPECT_EQ(r.err, "");
      if (!c.line.empty()) {
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_TRUE(!r.out.empty() && r.out.back() == '\n') << r.out;
      }
      if (frozen) {
        // Time from the silence to the end: the process has ended by now.
        const double afterSilence = took - std::chrono::duration<double>(*frozen - started).count();
        EXPECT_LT(afterSilence, kWithinSec);
        if (proxy.connections() >= 2 && afterSilence > 0.9) stalledMidRun = true;
      } else {
        ASSERT_NE(c.name, "overlay") << "the overlay never stops asking";
      }
    }
    EXPECT_TRUE(stalledMidRun) << c.name << ": no case stopped the server while it waited on an open connection";
  }
}

// The real thing: the test's own server stopped with SIGSTOP while the overlay runs. It ends with
// status 0 within 2 s, writes nothing more, and leaves the state file as it was.
TEST_F(StalledDisplayTest, AnOverlayWhoseServerIsStoppedEndsWithinTwoSeconds) {
  ASSERT_TRUE(desktop().ok()) << desktop().error();
  overlayinput::Overlay overlay(desktop(), overlayinput::Json{{"state", "active"}, {"step", "working"}}, "",
                                {.controller = 0, .env = {{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}}});
  ASSERT_TRUE(overlay.waitReady()) << overlay.errors();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(overlay.running());
  const std::string written = overlay.stateText();
  const pid_t server = desktop().serverPid();
  ASSERT_GT(server, 1);
  ASSERT_EQ(::kill(server, SIGSTOP), 0);
  const Clock::time_point at = Clock::now();
  const std::optional<int> status = overlay.waitExit(10);
  const double took = secondsSince(at);
  ::kill(server, SIGCONT);
  ASSERT_EQ(status, 0) << "signal " << overlay.exitSignal();
  EXPECT_LT(took, kWithinSec);
  EXPECT_EQ(overlay.stateText(), written);
  EXPECT_EQ(overlay.output(), "{\"overlay_ready\":\"visible\"}\n");
  EXPECT_EQ(overlay.errors(), "");
}

}  // namespace
