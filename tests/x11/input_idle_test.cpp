#include <cmath>
#include <cstdint>

#include "tests/x11/input_desktop.h"

namespace {

using inputtest::InputDesktopTest;

constexpr uint32_t kTypes[] = {5, 6, 7, 27, 22, 10, 1, 3, 25};

class IdleCounterTest : public InputDesktopTest {
 protected:
  double idle(uint32_t type) {
    return d().input->secondsSinceLastEventType(platform::EventSourceState::CombinedSession, type);
  }
};

TEST_F(IdleCounterTest, EveryKindOfInputResetsItAndEveryTypeReadsTheSame) {
  struct Source {
    const char* name;
    bool hardwareLike;
  };
  for (Source s : {Source{"XTEST key", false}, Source{"hardware-like key", true}}) {
    SCOPED_TRACE(s.name);
    d().pumpFor(1.2);
    ASSERT_GE(idle(5), 1.0);
    auto result = s.hardwareLike ? d().hardware({"key", "x"}) : d().synthetic({"key", "x"});
    ASSERT_EQ(result.status, 0);
    // Hardware-like input is relayed by the nested server; give it a moment to arrive.
    ASSERT_TRUE(d().pumpUntil([&] { return idle(10) < 0.5; }, 2));
    const double first = idle(kTypes[0]);
    for (uint32_t type : kTypes) EXPECT_NEAR(idle(type), first, 0.05) << "type " << type;
    d().pumpFor(0.6);
    EXPECT_GE(idle(22), 0.55);
  }
}

TEST_F(IdleCounterTest, ASyntheticMoveCountsToo) {
  d().pumpFor(0.8);
  ASSERT_GE(idle(5), 0.7);
  ASSERT_EQ(d().synthetic({"mousemove_relative", "--", "5", "5"}).status, 0);
  EXPECT_TRUE(d().pumpUntil([&] { return idle(5) < 0.5; }, 2));
}

}  // namespace
