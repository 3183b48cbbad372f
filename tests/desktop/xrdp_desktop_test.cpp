// The person at an RDP viewer: Debian's Xorg with xorgxrdp as the display, served by xrdp, and
// FreeRDP's xfreerdp on a display of its own as the person's viewer (xdotool there stands for
// the person's hands). In X mode and in kernel mode with idle local devices (a virtual
// machine's), the person's move and key pause and their click answers; the agent's xdotool and
// XTEST aimed at the server's own pointer, xrdpMouse, do neither.
#include "tests/desktop/remote_person_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::kFirstButton;
using overlayinput::Overlay;
using testsupport::InputTree;

using remoteperson::pausedByHold;

using XrdpDesktop = testsupport::SharedDesktopTest<testsupport::DesktopOptions{.remote = testsupport::Remote::Xrdp}>;

class XrdpDesktopTest : public XrdpDesktop, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    for (const char* program : {"/usr/sbin/xrdp", "/usr/bin/xfreerdp", "/usr/lib/xorg/modules/libxorgxrdp.so"}) {
      if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not installed";
    }
    XrdpDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(viewerConnected()) << "the viewer did not connect";
    if (GetParam()) {
      tree_ = std::make_unique<InputTree>();
      tree_->addDevice(0, InputTree::Kind::Physical);
      tree_->addDevice(1, InputTree::Kind::Physical);
    }
  }

  // One viewer for the suite, started once: a move of the person's hands over it reaches the
  // server's pointer once it is connected.
  bool viewerConnected() {
    static bool started = false;
    const auto env = desktop().env();
    if (!started) {
      started = true;
      desktop().spawn({"/usr/bin/xfreerdp", "/v:" + env.at("RDP_SOCKET"), "/cert:ignore", "/u:person", "/p:none",
                       "/size:1440x900", "-grab-keyboard"},
                      {{"DISPLAY", desktop().outerDisplay()}, {"HOME", env.at("HOME")}});
    }
    int step = 0;
    return Overlay::waitFor(
        [&] {
          const std::string x = std::to_string(200 + (++step % 50));
          hands({"mousemove", x, "200"});
          return desktop().run({"xdotool", "getmouselocation"}).out.rfind("x:" + x + " y:200", 0) == 0;
        },
        20);
  }

  void hands(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    desktop().run(args, 10, {{"DISPLAY", desktop().outerDisplay()}});
  }
  // The person: moves in a few steps, as a hand does, then acts.
  void personMoves(int x, int y) {
    for (int i = 4; i >= 0; --i) {
      hands({"mousemove", std::to_string(x - i * 8), std::to_string(y)});
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void agent(std::vector<std::string> args) {
    auto r = desktop().run(args, 10);
    EXPECT_EQ(r.status, 0) << r.err;
  }

  std::unique_ptr<Overlay> start(const Json& state) { return remoteperson::startOverlay(desktop(), state, tree_.get()); }

  std::unique_ptr<InputTree> tree_;
};

const Json kActive = {{"state", "active"}, {"idle_settle_sec", 0}, {"hold_countdown_sec", 0.2}};

TEST_P(XrdpDesktopTest, ThePersonsMoveAndKeyPauseTheAgentsDoNot) {
  const std::string forge = std::string(WP_SOURCE_DIR) + "/tests/fixtures/device_xtest.py";
  {
    auto overlay = start(kActive);
    agent({"xdotool", "mousemove_relative", "--", "40", "30"});
    agent({"xdotool", "key", "a"});
    agent({"/usr/bin/python3", forge, "xrdpMouse", "motion", "40", "30"});
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(pausedByHold(*overlay)) << "the agent's input paused the run";
    personMoves(700, 450);
    EXPECT_TRUE(Overlay::waitFor([&] { return pausedByHold(*overlay); }, 3)) << "the person's move did not pause";
  }
  auto overlay = start(kActive);
  hands({"key", "a"});
  EXPECT_TRUE(Overlay::waitFor([&] { return pausedByHold(*overlay); }, 3)) << "the person's key did not pause";
}

TEST_P(XrdpDesktopTest, ThePersonsClickAnswersTheAgentsDoesNot) {
  auto overlay = start({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}});
  const std::string x = std::to_string(kFirstButton.x);
  const std::string y = std::to_string(kFirstButton.y);
  agent({"xdotool", "mousemove", x, y, "click", "1"});
  personMoves(kFirstButton.x, kFirstButton.y);
  agent({"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/device_xtest.py", "xrdpMouse", "button",
         "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(overlay->answers().empty()) << overlay->output();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  hands({"click", "1"});
  ASSERT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << "the person's click answered nothing";
  EXPECT_EQ(overlay->answers()[0].value("answer", ""), "yes");
}

INSTANTIATE_TEST_SUITE_P(Modes, XrdpDesktopTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& mode) { return mode.param ? "KernelMode" : "XOnly"; });

}  // namespace
