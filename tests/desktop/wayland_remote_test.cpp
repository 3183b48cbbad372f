// A person at wayvnc's viewer on sway: wayvnc injects inside the compositor (its virtual pointer
// and keyboard), where no client sees the sender. What doctor and the manual say of it must
// hold: with the compositor's idle signal the viewer's move pauses the run (as any input
// does), and with idle kernel devices it is not seen at all.
#include "tests/desktop/remote_person_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::Overlay;
using testsupport::InputTree;

using remoteperson::pausedByHold;

using SwayDesktop = testsupport::SharedDesktopTest<testsupport::DesktopOptions{.windowManager = false, .wayland = true}>;

class WaylandRemoteTest : public SwayDesktop {
 protected:
  void SetUp() override {
    for (const char* program : {"/usr/bin/sway", "/usr/bin/wayvnc"}) {
      if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not installed";
    }
    SwayDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    socket_ = desktop().env().at("TMPDIR") + "/wayvnc-" + std::to_string(::getpid());
    server_ = desktop().spawn({"/usr/bin/wayvnc", "--unix-socket", socket_});
    ASSERT_TRUE(Overlay::waitFor([&] { return std::filesystem::exists(socket_); }, 10)) << "wayvnc did not listen";
  }
  void TearDown() override {
    if (server_ > 0) ::kill(server_, SIGTERM);
  }

  void viewerMoves() {
    auto r = desktop().run(
        {"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/vnc_person.py", socket_, "move", "700", "450"},
        10);
    EXPECT_EQ(r.status, 0) << r.err;
  }

  std::string socket_;
  pid_t server_ = -1;
};

TEST_F(WaylandRemoteTest, TheIdleSignalSeesTheViewerKernelDevicesDoNot) {
  const Json active = {{"state", "active"}, {"idle_settle_sec", 0}, {"hold_countdown_sec", 0.2}};
  {
    auto overlay = std::make_unique<Overlay>(desktop(), active, "",
                                             overlayinput::Launch{.env = {{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}}});
    ASSERT_TRUE(overlay->waitReady()) << overlay->errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(pausedByHold(*overlay)) << overlay->stateText();
    viewerMoves();
    EXPECT_TRUE(Overlay::waitFor([&] { return pausedByHold(*overlay); }, 3)) << "the idle signal missed the viewer's move";
  }
  InputTree tree;
  tree.addDevice(0, InputTree::Kind::Physical);
  auto overlay = std::make_unique<Overlay>(desktop(), active, tree.root(),
                                           overlayinput::Launch{.env = {{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}}});
  ASSERT_TRUE(overlay->waitReady()) << overlay->errors();
  ASSERT_TRUE(tree.connect(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  viewerMoves();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(pausedByHold(*overlay)) << "kernel devices saw the viewer's move, which doctor says they cannot";
  // The kernel's devices still count: the same run pauses for the hardware.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(tree.move(0, 8, 0));
  EXPECT_TRUE(Overlay::waitFor([&] { return pausedByHold(*overlay); }, 3)) << overlay->stateText();
}

}  // namespace
