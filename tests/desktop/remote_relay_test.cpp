// x11vnc sharing the display (the outer Xvfb: x11vnc does not take to the nested server) relays the person at a viewer as XTEST requests of its own. Its
// input counts only when it ran before the controller started: an agent that starts its own
// relay and connects to it relays the agent.
#include <sys/wait.h>

#include "tests/desktop/input_overlay_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::Overlay;

bool paused(const Overlay& overlay) {
  const Json state = overlay.state();
  return state.is_object() && state.value("state", "") == "paused" && state.value("paused_by", "") == "human_hold";
}

class RemoteRelayTest : public overlayinput::OverlayInputTest {
 protected:
  void SetUp() override {
    OverlayInputTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!std::filesystem::exists("/usr/bin/x11vnc")) GTEST_SKIP() << "x11vnc is not installed";
    port_ = 7000 + ::getpid() % 900;
  }
  void TearDown() override {
    for (pid_t p : {relay_, controller_}) {
      if (p > 0) {
        ::kill(p, SIGTERM);
        ::waitpid(p, nullptr, 0);
      }
    }
  }
  void startRelay() {
    // x11vnc leaves at once when the environment speaks of a Wayland session.
    relay_ = desktop().spawn({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE=x11", "/usr/bin/x11vnc",
                              "-display", desktop().outerDisplay(), "-rfbport", std::to_string(port_), "-localhost",
                              "-nopw", "-shared", "-forever", "-quiet", "-noxdamage", "-noshm"});
    ASSERT_TRUE(Overlay::waitFor([&] { return desktop().run({"/usr/bin/python3", "-c",
                                                              "import socket;socket.create_connection(('127.0.0.1'," +
                                                                  std::to_string(port_) + "),1)"}, 5).status == 0; },
                                 15))
        << "x11vnc did not listen";
  }
  void startController() { controller_ = desktop().spawn({"/bin/sleep", "120"}); }
  std::unique_ptr<Overlay> startOverlay() {
    auto overlay = std::make_unique<Overlay>(desktop(), Json{{"state", "active"}, {"idle_settle_sec", 0}, {"hold_countdown_sec", 0.2}},
                                             "", overlayinput::Launch{.controller = controller_, .env = {{"DISPLAY", desktop().outerDisplay()}}});
    EXPECT_TRUE(overlay->waitReady()) << overlay->errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return overlay;
  }
  void personMoves() {
    auto r = desktop().run({"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/vnc_person.py",
                            std::to_string(port_), "move", "600", "400"},
                           10);
    EXPECT_EQ(r.status, 0) << r.err;
  }

  int port_ = 0;
  pid_t relay_ = -1;
  pid_t controller_ = -1;
};

TEST_F(RemoteRelayTest, ARelayRunningBeforeTheControllerRelaysThePerson) {
  startRelay();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a later start, past the clock tick
  startController();
  auto overlay = startOverlay();
  personMoves();
  EXPECT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 3)) << overlay->stateText();
}

TEST_F(RemoteRelayTest, ARelayStartedAfterTheControllerRelaysTheAgent) {
  startController();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  startRelay();
  auto overlay = startOverlay();
  personMoves();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(paused(*overlay)) << overlay->stateText();
}

}  // namespace
