// The watch on the X server: a server that answers is left alone however long it is watched; one
// stopped (SIGSTOP) has the watched descriptor shut down within the deadline and the time between
// two questions; a watch ended first never touches the descriptor again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/x11/x_server_watch.h"
#include "tests/support/desktop_harness.h"

namespace {

using platform::linux_impl::XServerWatch;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kDeadline{400};
constexpr milliseconds kInterval{100};

// A pair of connected sockets standing in for the process's connection: the watch shuts one end
// down, and the other end reads the end of the stream.
class Descriptor {
 public:
  Descriptor() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0); }
  ~Descriptor() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int watched() const { return fds_[0]; }
  // Whether the watched end was shut down, waiting up to the time given.
  bool shutDownWithin(milliseconds wait) const {
    pollfd p{fds_[1], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char c;
    return ::recv(fds_[1], &c, 1, MSG_DONTWAIT) == 0;
  }

 private:
  int fds_[2] = {-1, -1};
};

class XServerWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    desktop_ = std::make_unique<testsupport::DesktopHarness>(testsupport::DesktopOptions{.windowManager = false});
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
  }
  void TearDown() override {
    if (stopped_) ::kill(desktop_->serverPid(), SIGCONT);
    desktop_.reset();
  }
  void stopServer() {
    ASSERT_EQ(::kill(desktop_->serverPid(), SIGSTOP), 0);
    stopped_ = true;
  }
  std::string display() const { return desktop_->display(); }

  std::unique_ptr<testsupport::DesktopHarness> desktop_;
  bool stopped_ = false;
};

TEST_F(XServerWatchTest, AServerThatAnswersIsLeftAlone) {
  Descriptor d;
  auto watch = XServerWatch::start(display(), d.watched(), kDeadline, kInterval);
  EXPECT_FALSE(d.shutDownWithin(milliseconds(2000)));
}

TEST_F(XServerWatchTest, AStoppedServerHasTheConnectionShutDownWithinTheDeadline) {
  Descriptor d;
  auto watch = XServerWatch::start(display(), d.watched(), kDeadline, kInterval);
  std::this_thread::sleep_for(milliseconds(300));  // connected, and asking
  ASSERT_FALSE(d.shutDownWithin(milliseconds(0)));
  stopServer();
  const Clock::time_point at = Clock::now();
  ASSERT_TRUE(d.shutDownWithin(milliseconds(3000)));
  const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - at);
  EXPECT_GE(took, kDeadline - kInterval);
  EXPECT_LT(took, kDeadline + kInterval + milliseconds(1000));  // a busy machine wakes late
}

// Stopped before the watch's own connection was set up: that wait has the deadline too.
TEST_F(XServerWatchTest, AServerStoppedBeforeTheWatchConnectedCountsAsLost) {
  Descriptor d;
  stopServer();
  auto watch = XServerWatch::start(display(), d.watched(), kDeadline, kInterval);
  EXPECT_TRUE(d.shutDownWithin(milliseconds(3000)));
}

TEST_F(XServerWatchTest, AnEndedWatchNeverTouchesTheDescriptor) {
  Descriptor d;
  auto watch = XServerWatch::start(display(), d.watched(), kDeadline, kInterval);
  std::this_thread::sleep_for(milliseconds(300));
  stopServer();
  watch.reset();
  EXPECT_FALSE(d.shutDownWithin(milliseconds(1000)));
}

}  // namespace
