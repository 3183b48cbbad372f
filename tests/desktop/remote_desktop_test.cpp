// The person at a remote desktop: Debian's Xtigervnc as the display, a small VNC viewer of our
// own as the person, xdotool and XTEST aimed at the server's own pointer as the agent. In X mode
// and in kernel mode with idle local devices (a virtual machine's), the person's move and key
// pause, the person's click answers, and the agent's input does neither.
#include <sys/wait.h>

#include "tests/desktop/remote_person_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::kFirstButton;
using overlayinput::Overlay;
using testsupport::InputTree;

using remoteperson::pausedByHold;

class RemoteDesktopTest : public overlayinput::OverlayInputTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    OverlayInputTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!std::filesystem::exists("/usr/bin/Xtigervnc")) GTEST_SKIP() << "Xtigervnc is not installed";
    // A display and port of our own, away from the harness's numbers.
    const int n = 300 + ::getpid() % 400;
    display_ = ":" + std::to_string(n);
    port_ = 6000 + n;
    server_ = desktop().spawn({"/usr/bin/Xtigervnc", display_, "-SecurityTypes", "None", "-localhost", "-rfbport",
                               std::to_string(port_), "-geometry", "1440x900", "-depth", "24", "-nolisten", "tcp",
                               "-AlwaysShared"});
    ASSERT_TRUE(Overlay::waitFor([&] { return run({"xdpyinfo"}).status == 0; }, 10)) << "Xtigervnc did not answer";
    if (GetParam()) {
      tree_ = std::make_unique<InputTree>();
      tree_->addDevice(0, InputTree::Kind::Physical);
      tree_->addDevice(1, InputTree::Kind::Physical);
    }
  }
  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

  testsupport::RunResult run(std::vector<std::string> args) { return desktop().run(args, 10, {{"DISPLAY", display_}}); }
  void person(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/vnc_person.py",
                               std::to_string(port_)});
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  void agent(std::vector<std::string> args) {
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
  }

  std::unique_ptr<Overlay> start(const Json& state) {
    return remoteperson::startOverlay(desktop(), state, tree_.get(), overlayinput::Launch{.env = {{"DISPLAY", display_}}});
  }

  std::string display_;
  int port_ = 0;
  pid_t server_ = -1;
  std::unique_ptr<InputTree> tree_;
};

const Json kActive = {{"state", "active"}, {"idle_settle_sec", 0}, {"hold_countdown_sec", 0.2}};
const Json kAsking = {{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}};

TEST_P(RemoteDesktopTest, ThePersonsMoveAndKeyPauseTheAgentsDoNot) {
  {
    auto overlay = start(kActive);
    agent({"xdotool", "mousemove_relative", "--", "40", "30"});
    agent({"xdotool", "key", "a"});
    agent({"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/device_xtest.py", "TigerVNC pointer",
           "motion", "40", "30"});
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(pausedByHold(*overlay)) << "the agent's input paused the run";
    person({"move", "700", "450"});
    EXPECT_TRUE(Overlay::waitFor([&] { return pausedByHold(*overlay); }, 2)) << "the person's move did not pause";
  }
  auto overlay = start(kActive);
  person({"key", "61"});
  EXPECT_TRUE(Overlay::waitFor([&] { return pausedByHold(*overlay); }, 2)) << "the person's key did not pause";
}

TEST_P(RemoteDesktopTest, ThePersonsClickAnswersTheAgentsDoesNot) {
  auto overlay = start(kAsking);
  const std::string x = std::to_string(kFirstButton.x);
  const std::string y = std::to_string(kFirstButton.y);
  agent({"xdotool", "mousemove", x, y, "click", "1"});
  person({"move", x, y});
  agent({"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/device_xtest.py", "TigerVNC pointer",
         "button", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(overlay->answers().empty()) << overlay->output();
  person({"click", x, y});
  ASSERT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << "the person's click answered nothing";
  EXPECT_EQ(overlay->answers()[0].value("answer", ""), "yes");
}

INSTANTIATE_TEST_SUITE_P(Modes, RemoteDesktopTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& mode) { return mode.param ? "KernelMode" : "XOnly"; });

}  // namespace
