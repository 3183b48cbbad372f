// One wait of the run loop never dispatches past its deadline, however many X events are
// queued: a backlog of synthetic motion is worked through over several waits, and the person's
// input behind it still arrives.
#include "tests/x11/input_desktop.h"

#include <X11/extensions/XTest.h>

namespace {

using K = platform::InputKind;
using platform::Provenance;
using inputtest::InputDesktop;

class BoundedDispatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testsupport::DesktopHarness::xvfbInstalled()) return;
    desktop_ = new InputDesktop();
    // The application's handlers live on the shared connection: it stays for the whole suite.
    if (desktop_->ok()) app_ = platform::linux_impl::makeX11Application(desktop_->x, desktop_->clock, processes_).release();
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
    tap = desktop_->input->watchInput({K::PointerMoved, K::KeyDown}, [this](const platform::InputEvent& e) {
      if (e.kind == K::PointerMoved && e.origin.provenance == Provenance::Software) ++synthetic;
      if (e.kind == K::KeyDown && e.origin.provenance == Provenance::Person) ++person;
    });
    ASSERT_TRUE(tap);
  }

  static inline InputDesktop* desktop_ = nullptr;
  static inline platform::Application* app_ = nullptr;
  static inline platform::linux_impl::LinuxProcesses processes_;
  std::shared_ptr<platform::InputWatch> tap;
  long synthetic = 0;
  int person = 0;
};

TEST_F(BoundedDispatchTest, AWaitEndsAtItsDeadlineWithABacklogLeftAndNothingIsLost) {
  constexpr long kFlood = 100000;
  {
    // Queued for this process while it does not read: a backlog far longer than one wait.
    Display* agent = XOpenDisplay(desktop_->desktop().display().c_str());
    ASSERT_NE(agent, nullptr);
    for (long i = 0; i < kFlood; ++i) XTestFakeRelativeMotionEvent(agent, i % 2 == 0 ? 3 : -3, 0, CurrentTime);
    XSync(agent, False);
    XCloseDisplay(agent);
  }
  // The person's key comes after the whole flood.
  ASSERT_EQ(desktop_->hardware({"key", "F12"}).status, 0);

  app_->runUntilDate(desktop_->clock.absoluteTime() + 0.02);
  EXPECT_GT(synthetic, 0);
  EXPECT_LT(synthetic, kFlood) << "one wait worked through the whole backlog";

  for (int waits = 0; person == 0 && waits < 1000; ++waits) app_->runUntilDate(desktop_->clock.absoluteTime() + 0.02);
  EXPECT_EQ(person, 1) << "the person's key never came through";
  EXPECT_EQ(synthetic, kFlood) << "moves were lost";
}

}  // namespace
