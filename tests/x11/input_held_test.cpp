// X makes a held key's repeats itself, without raw events: the tap tracks what physical X
// devices hold from raw presses and releases and sees held input again while it is held.
#include <string>
#include <vector>

#include "tests/x11/input_desktop.h"

namespace {

using K = platform::InputKind;
using platform::Provenance;
using inputtest::InputDesktopTest;

class HeldInputTest : public InputDesktopTest {
 protected:
  void SetUp() override {
    InputDesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tap = d().input->watchInput({K::KeyDown}, [this](const platform::InputEvent& e) {
      if (e.origin.provenance == Provenance::Person) ++keyDowns;
    });
    ASSERT_TRUE(tap);
  }

  // The run loop's wait: the connection and the other sources, for that long.
  void serveFor(double seconds) {
    const double end = d().clock.absoluteTime() + seconds;
    for (double left = seconds; left > 0; left = end - d().clock.absoluteTime()) {
      d().x->waitReadable(left);
      d().x->serveWaitSources();
      d().x->dispatchPending();
      d().x->serveWaitSources();
    }
  }

  int keyDowns = 0;
  std::shared_ptr<platform::InputWatch> tap;
};

TEST_F(HeldInputTest, AKeyHeldOnAPhysicalDeviceIsSeenUntilItsRelease) {
  ASSERT_EQ(d().hardware({"keydown", "Down"}).status, 0);
  serveFor(0.2);
  keyDowns = 0;
  serveFor(1.0);
  const int whileHeld = keyDowns;
  ASSERT_EQ(d().hardware({"keyup", "Down"}).status, 0);
  serveFor(0.2);
  keyDowns = 0;
  serveFor(0.5);
  EXPECT_GE(whileHeld, 5) << "a held key was seen only at its press";
  EXPECT_EQ(keyDowns, 0) << "still seen after the release";
}

TEST_F(HeldInputTest, AKeyHeldThroughXtestIsNotThePersonsHold) {
  ASSERT_EQ(d().synthetic({"keydown", "Down"}).status, 0);
  serveFor(0.2);
  keyDowns = 0;
  serveFor(0.6);
  EXPECT_EQ(keyDowns, 0);
  ASSERT_EQ(d().synthetic({"keyup", "Down"}).status, 0);
  serveFor(0.1);
}

}  // namespace
