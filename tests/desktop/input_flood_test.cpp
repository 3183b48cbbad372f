// A flood of synthetic motion from the agent's display (50 000 events a second) neither stops
// the overlay's ticks nor hides the person's move behind it. Ticks are seen from outside: each
// one opens the state file when it changed, and the test touches it (its modification time
// only) far more often than the overlay ticks, so every tick opens it; each write renames a new
// one into place. The test reads the file only at the end, so every open it sees is the
// overlay's.
#include <atomic>
#include <fcntl.h>
#include <sys/inotify.h>
#include <thread>
#include <sys/stat.h>

#include "tests/desktop/input_overlay_fixture.h"
#include "tests/desktop/x_input_driver.h"
#include "tests/support/input_tree.h"

namespace {

using overlayinput::Json;
using overlayinput::Overlay;
using overlayinput::OverlayInputTest;
using testsupport::InputTree;

// The times the state file is opened and written in its folder, from an inotify watch.
class TickWatch {
 public:
  explicit TickWatch(const std::string& statePath) : name_(std::filesystem::path(statePath).filename()) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(fd_, std::filesystem::path(statePath).parent_path().c_str(), IN_OPEN | IN_MOVED_TO);
  }
  ~TickWatch() { ::close(fd_); }
  // Reads what came since the last call.
  void collect() {
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t off = 0; off < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
        if (e->len > 0 && name_ == e->name) {
          ((e->mask & IN_MOVED_TO) != 0 ? writes : opens).push_back(overlayinput::seconds());
        }
        off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
  double largestGap() const {
    double gap = 0;
    for (size_t i = 1; i < opens.size(); ++i) gap = std::max(gap, opens[i] - opens[i - 1]);
    return gap;
  }
  std::vector<double> opens;
  std::vector<double> writes;

 private:
  std::string name_;
  int fd_ = -1;
};

// Sets the state file's modification time every few milliseconds, contents untouched.
class Toucher {
 public:
  explicit Toucher(std::string path)
      : thread_([this, path = std::move(path)] {
          while (!stop_) {
            ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~Toucher() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(OverlayInputTest, UnderAMotionFloodTicksGoOnAndThePersonsMovePauses) {
  struct Case {
    const char* mode;
    bool kernel;
  } cases[] = {{"X devices", false}, {"kernel devices", true}};
  for (const Case& c : cases) {
    InputTree tree;
    tree.addDevice(0, InputTree::Kind::Physical);
    auto overlay = start({{"state", "active"}}, c.kernel ? tree.root() : "");
    if (c.kernel) {
      ASSERT_TRUE(tree.connect(0));
    }
    Toucher toucher(overlay->statePath);
    TickWatch ticks(overlay->statePath);
    double movedAt = 0;
    double pausedAt = 0;
    long sent = 0;
    {
      xdriver::MotionFlood flood(desktop().display(), 50000);
      const double start = overlayinput::seconds();
      while (overlayinput::seconds() - start < 1.0) {
        ticks.collect();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ticks.collect();
      EXPECT_TRUE(ticks.writes.empty()) << c.mode << ": the flood paused the agent";
      movedAt = overlayinput::seconds();
      if (c.kernel) {
        ASSERT_TRUE(tree.move(0, 40, 30));
      } else {
        hardware({"mousemove_relative", "--", "40", "30"});
      }
      // The first write after the move is the pause.
      Overlay::waitFor(
          [&] {
            ticks.collect();
            if (ticks.writes.empty()) return false;
            pausedAt = ticks.writes.front();
            return true;
          },
          5);
      sent = flood.sent();
    }
    ticks.collect();
    EXPECT_EQ(overlay->state().value("paused_by", ""), "human_hold") << c.mode;
    EXPECT_GT(pausedAt, 0) << c.mode << ": the person's move during the flood never paused the agent";
    // Not a speed figure (bench/ measures those): a loop starved by the flood stops ticking for
    // seconds.
    EXPECT_LT(ticks.largestGap(), 1.0) << c.mode;
    EXPECT_GT(ticks.opens.size(), 10u) << c.mode;
    std::cout << c.mode << ": " << sent << " synthetic moves sent; largest tick gap "
              << ticks.largestGap() * 1000 << " ms; pause " << (pausedAt - movedAt) * 1000 << " ms after the move\n";
  }
}

}  // namespace
