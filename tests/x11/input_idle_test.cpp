#include <cmath>
#include <cstdint>

#include "tests/x11/input_desktop.h"

namespace {

using inputtest::InputDesktopTest;

using K = platform::InputKind;

class IdleCounterTest : public InputDesktopTest {
 protected:
  double idle(platform::InputKinds kinds = {K::PointerMoved, K::KeyDown, K::Scrolled}) {
    return d().input->secondsSinceInput(kinds);
  }
};

TEST_F(IdleCounterTest, EveryKindOfInputResetsItAndEveryKindReadsTheSame) {
  struct Source {
    const char* name;
    bool hardwareLike;
  };
  for (Source s : {Source{"XTEST key", false}, Source{"hardware-like key", true}}) {
    SCOPED_TRACE(s.name);
    d().pumpFor(1.2);
    ASSERT_GE(idle(), 1.0);
    auto result = s.hardwareLike ? d().hardware({"key", "x"}) : d().synthetic({"key", "x"});
    ASSERT_EQ(result.status, 0);
    // Hardware-like input is relayed by the nested server; give it a moment to arrive.
    ASSERT_TRUE(d().pumpUntil([&] { return idle({K::KeyDown}) < 0.5; }, 2));
    const double first = idle({K::PointerMoved});
    for (K kind : {K::KeyDown, K::Scrolled, K::LeftDown}) EXPECT_NEAR(idle({kind}), first, 0.05) << static_cast<int>(kind);
    d().pumpFor(0.6);
    EXPECT_GE(idle({K::Scrolled}), 0.55);
  }
}

TEST_F(IdleCounterTest, ASyntheticMoveCountsToo) {
  d().pumpFor(0.8);
  ASSERT_GE(idle(), 0.7);
  ASSERT_EQ(d().synthetic({"mousemove_relative", "--", "5", "5"}).status, 0);
  EXPECT_TRUE(d().pumpUntil([&] { return idle({K::PointerMoved}) < 0.5; }, 2));
}

}  // namespace
