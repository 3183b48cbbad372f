// The person in a browser: the remote desktop scripts/desktop-session --remote starts (Xtigervnc
// as the display, noVNC's websockify on a local port) with a small WebSocket VNC viewer of our
// own speaking to websockify as noVNC does. In X mode and in kernel mode with idle local
// devices, the person's move and key pause the run and their click answers; the agent's xdotool
// does neither; and without the session's password the relay lets no viewer in.
#include <sys/stat.h>

#include "tests/desktop/remote_person_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::kFirstButton;
using overlayinput::Overlay;
using testsupport::InputTree;

using remoteperson::pausedByHold;

class BrowserViewerTest : public testsupport::SharedDesktopTest<testsupport::DesktopOptions{.remote = testsupport::Remote::Vnc}> {
 protected:
  void SetUp() override {
    for (const char* program : {"/usr/bin/Xtigervnc", "/usr/bin/websockify", "/usr/share/novnc/vnc.html"}) {
      if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not installed";
    }
    SharedDesktopTest::SetUp();
  }

  std::string env(const std::string& key) {
    const auto all = desktop().env();
    return all.count(key) ? all.at(key) : std::string();
  }

  // The viewer through websockify; its exit status says whether the server let it in.
  testsupport::RunResult viewer(std::vector<std::string> action, bool withPassword = true) {
    std::vector<std::string> args{"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/vnc_person.py",
                                  "--websocket"};
    if (withPassword) args.insert(args.end(), {"--password-file", env("VNC_PASSWORD_FILE")});
    args.push_back(env("NOVNC_PORT"));
    args.insert(args.end(), action.begin(), action.end());
    return desktop().run(args, 15);
  }
  void person(std::vector<std::string> action) {
    auto r = viewer(std::move(action));
    EXPECT_EQ(r.status, 0) << r.err;
  }
  void agent(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    auto r = desktop().run(args, 10);
    EXPECT_EQ(r.status, 0) << r.err;
  }

};

// In X mode, and in kernel mode with idle local devices (a virtual machine's).
class BrowserViewerModes : public BrowserViewerTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    BrowserViewerTest::SetUp();
    if (IsSkipped() || HasFatalFailure() || !GetParam()) return;
    tree_ = std::make_unique<InputTree>();
    tree_->addDevice(0, InputTree::Kind::Physical);
    tree_->addDevice(1, InputTree::Kind::Physical);
  }

  std::unique_ptr<Overlay> start(const Json& state) { return remoteperson::startOverlay(desktop(), state, tree_.get()); }

  std::unique_ptr<InputTree> tree_;
};

TEST_F(BrowserViewerTest, OnlyAViewerWithTheSessionsPasswordGetsIn) {
  ASSERT_FALSE(env("NOVNC_PORT").empty());
  // The server itself listens on a socket only its user may open, and nowhere else.
  struct stat st{};
  ASSERT_EQ(::stat(env("VNC_SOCKET").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0077, 0u) << std::oct << st.st_mode;
  ASSERT_EQ(::stat(env("VNC_PASSWORD_FILE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u) << std::oct << st.st_mode;

  auto none = viewer({"move", "100", "100"}, false);
  EXPECT_NE(none.status, 0);
  EXPECT_NE(none.err.find("authentication"), std::string::npos) << none.err;

  // A wrong password is refused; the right one moves the pointer.
  const std::string wrong = std::filesystem::path(env("TMPDIR")) / "wrong-password";
  std::ofstream(wrong) << "guessed1\n";
  auto refused = desktop().run({"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/vnc_person.py",
                                "--websocket", "--password-file", wrong, env("NOVNC_PORT"), "move", "100", "100"},
                               15);
  std::filesystem::remove(wrong);
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("refused"), std::string::npos) << refused.err;

  person({"move", "321", "234"});
  auto where = desktop().run({"xdotool", "getmouselocation"});
  EXPECT_EQ(where.out.rfind("x:321 y:234", 0), 0u) << where.out;
}

TEST_P(BrowserViewerModes, ThePersonsMoveAndKeyPauseTheAgentsDoNot) {
  {
    auto overlay = start({{"state", "active"}, {"idle_settle_sec", 0}, {"hold_countdown_sec", 0.2}});
    agent({"mousemove_relative", "--", "40", "30"});
    agent({"key", "a"});
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(pausedByHold(*overlay)) << "the agent's input paused the run";
    person({"move", "700", "450"});
    EXPECT_TRUE(Overlay::waitFor([&] { return pausedByHold(*overlay); }, 3)) << "the person's move did not pause";
  }
  auto overlay = start({{"state", "active"}, {"idle_settle_sec", 0}, {"hold_countdown_sec", 0.2}});
  person({"key", "61"});
  EXPECT_TRUE(Overlay::waitFor([&] { return pausedByHold(*overlay); }, 3)) << "the person's key did not pause";
}

TEST_P(BrowserViewerModes, ThePersonsClickOnSendAnswersTheAgentsDoesNot) {
  auto overlay = start({{"state", "paused"}, {"ask", {{"id", "send-1"}, {"prompt", "Send the message?"}}}});
  const std::string x = std::to_string(kFirstButton.x);
  const std::string y = std::to_string(kFirstButton.y);
  agent({"mousemove", x, y, "click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(overlay->answers().empty()) << overlay->output();
  person({"click", x, y});
  ASSERT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << "the person's click answered nothing";
  EXPECT_EQ(overlay->answers()[0].value("ask", ""), "send-1");
  EXPECT_EQ(overlay->answers()[0].value("answer", ""), "yes");
}

INSTANTIATE_TEST_SUITE_P(Modes, BrowserViewerModes, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& mode) { return mode.param ? "KernelMode" : "XOnly"; });

}  // namespace
