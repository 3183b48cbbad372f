// The kernel's records decoded into the desktop's input events, frame by frame.
#include <gtest/gtest.h>

#include <optional>

#include <vector>

#include "platform/events.h"
#include "platform/evdev/kernel_input_decoder.h"
#include "tests/support/input_tree.h"

namespace {

using K = platform::InputKind;
using platform::linux_impl::KernelEvent;
using platform::linux_impl::KernelInputDecoder;
using testsupport::InputTree;

input_event r(unsigned type, unsigned code, int value) { return InputTree::record(type, code, value); }
const input_event kSync = r(EV_SYN, SYN_REPORT, 0);

struct Expected {
  std::optional<K> kind;
  double dx = 0;
  double dy = 0;
  bool leftPress = false;
};

std::vector<KernelEvent> decode(KernelInputDecoder& decoder, const std::vector<input_event>& records,
                                double readAt = 7) {
  std::vector<KernelEvent> out;
  for (const input_event& record : records) decoder.feed(record, readAt, out);
  return out;
}

TEST(KernelInputDecoder, RecordsBecomeTheDesktopsEvents) {
  struct Case {
    const char* what;
    std::vector<input_event> records;
    std::vector<Expected> expected;
  } cases[] = {
      {"a frame's relative counts add up", {r(EV_REL, REL_X, 1), r(EV_REL, REL_Y, 2), r(EV_REL, REL_X, 1), kSync},
       {{K::PointerMoved, 2, 2}}},
      {"nothing comes out before the frame ends", {r(EV_REL, REL_X, 5)}, {}},
      {"press, repeat, release of a key",
       {r(EV_KEY, KEY_A, 1), kSync, r(EV_KEY, KEY_A, 2), kSync, r(EV_KEY, KEY_A, 0), kSync},
       {{K::KeyDown}, {K::KeyDown}, {K::KeyUp}}},
      {"a modifier alone changes the flags", {r(EV_KEY, KEY_LEFTSHIFT, 1), kSync, r(EV_KEY, KEY_RIGHTALT, 2), kSync},
       {{K::ModifiersChanged}, {K::ModifiersChanged}}},
      {"buttons; a move with the left held is a drag",
       {r(EV_KEY, BTN_LEFT, 1), kSync, r(EV_REL, REL_X, 1), kSync, r(EV_KEY, BTN_LEFT, 0), kSync,
        r(EV_KEY, BTN_RIGHT, 1), r(EV_REL, REL_Y, -3), kSync, r(EV_KEY, BTN_MIDDLE, 1), kSync},
       {{K::LeftDown, 0, 0, true},
        {K::LeftDragged, 1, 0},
        {K::LeftUp},
        {K::RightDown},
        {K::RightDragged, 0, -3},
        {K::OtherDown}}},
      {"the wheel, low and high resolution", {r(EV_REL, REL_WHEEL, -1), kSync, r(EV_REL, REL_HWHEEL_HI_RES, 60), kSync},
       {{K::Scrolled}, {K::Scrolled}}},
      {"SYN_DROPPED throws away its frame and the rest up to the next report",
       {r(EV_REL, REL_X, 9), r(EV_SYN, SYN_DROPPED, 0), r(EV_KEY, KEY_A, 1), r(EV_REL, REL_X, 9), kSync,
        r(EV_REL, REL_Y, 3), kSync},
       {{K::PointerMoved, 0, 3}}},
      {"a tap backs a click at its lift, once, but is no tap event; tool codes say nothing",
       {r(EV_KEY, BTN_TOOL_FINGER, 1), r(EV_KEY, BTN_TOUCH, 1), kSync, r(EV_KEY, BTN_TOUCH, 0), kSync},
       {{std::nullopt, 0, 0, true}}},
      {"absolute motion without a known range: one unit a point; the first sample is the start",
       {r(EV_ABS, ABS_X, 100), r(EV_ABS, ABS_Y, 50), kSync, r(EV_ABS, ABS_X, 103), kSync},
       {{K::PointerMoved, 3, 0}}},
      {"LEDs, switches and misc records are no input", {r(EV_MSC, MSC_SCAN, 4), r(EV_LED, LED_CAPSL, 1), r(EV_SW, SW_LID, 1), kSync},
       {}},
  };
  for (const Case& c : cases) {
    KernelInputDecoder decoder(false);
    const std::vector<KernelEvent> out = decode(decoder, c.records);
    ASSERT_EQ(out.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].kind, c.expected[i].kind) << c.what << " #" << i;
      EXPECT_DOUBLE_EQ(out[i].deltaX, c.expected[i].dx) << c.what << " #" << i;
      EXPECT_DOUBLE_EQ(out[i].deltaY, c.expected[i].dy) << c.what << " #" << i;
      EXPECT_EQ(out[i].leftPress, c.expected[i].leftPress) << c.what << " #" << i;
      EXPECT_FALSE(out[i].software) << c.what;
      EXPECT_EQ(out[i].readAt, 7) << c.what;
    }
  }
}

// A touch backs a click only as a tap: lifted soon after landing, having moved little. A swipe
// that moves the pointer, or a finger resting, backs none.
TEST(KernelInputDecoder, OnlyATapBacksAClick) {
  struct Case {
    const char* what;
    double liftAfter;  // seconds after the landing
    int travel;        // units moved between landing and lift (one a point)
    bool backs;
  } cases[] = {
      {"a quick tap", 0.08, 0, true},
      {"a tap with a little wobble", 0.2, 10, true},
      {"a swipe", 0.15, 200, false},
      {"a slow short swipe", 0.2, 20, false},
      {"a finger resting, then lifted", 0.4, 0, false},
  };
  for (const Case& c : cases) {
    KernelInputDecoder pad(false);
    decode(pad, {r(EV_ABS, ABS_X, 500), r(EV_ABS, ABS_Y, 500), kSync}, 9);
    EXPECT_TRUE(decode(pad, {r(EV_KEY, BTN_TOUCH, 1), r(EV_ABS, ABS_X, 100), kSync}, 10).empty()) << c.what;
    ASSERT_TRUE(pad.tapLandedAt().has_value()) << c.what;
    decode(pad, {r(EV_ABS, ABS_X, 100 + c.travel / 2), kSync}, 10 + c.liftAfter / 2);
    const auto out = decode(pad, {r(EV_ABS, ABS_X, 100 + c.travel), r(EV_KEY, BTN_TOUCH, 0), kSync}, 10 + c.liftAfter);
    int backing = 0;
    for (const KernelEvent& e : out) {
      if (!e.leftPress) continue;
      ++backing;
      EXPECT_EQ(e.tapLandedAt, 10) << c.what;
      EXPECT_EQ(e.readAt, 10 + c.liftAfter) << c.what;
    }
    EXPECT_EQ(backing, c.backs ? 1 : 0) << c.what;
    EXPECT_FALSE(pad.tapLandedAt().has_value()) << c.what;
  }
}

TEST(KernelInputDecoder, EventsCarryTheDevicesSourceAndTheTimeTheyWereRead) {
  KernelInputDecoder software(true);
  input_event stamped = r(EV_KEY, BTN_LEFT, 1);
  stamped.input_event_sec = 1000;  // the record's own stamp plays no part
  const auto out = decode(software, {stamped, kSync}, 42.5);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].software);
  EXPECT_EQ(out[0].readAt, 42.5);
}

TEST(KernelInputDecoder, AbsoluteMotionIsScaledFromTheAxisRangeToTheScreen) {
  KernelInputDecoder tablet(0);
  tablet.setAbsoluteRange(ABS_X, 0, 32767);
  tablet.setAbsoluteRange(ABS_Y, 0, 32767);
  tablet.setScreenSize(1440, 900);
  decode(tablet, {r(EV_ABS, ABS_X, 0), r(EV_ABS, ABS_Y, 0), kSync});
  auto out = decode(tablet, {r(EV_ABS, ABS_X, 32767 / 2), r(EV_ABS, ABS_Y, 32767), kSync});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].deltaX, 720, 0.05);
  EXPECT_NEAR(out[0].deltaY, 900, 1e-9);

  // A finger that lands elsewhere does not jump there.
  out = decode(tablet, {r(EV_KEY, BTN_TOUCH, 1), r(EV_ABS, ABS_X, 0), kSync, r(EV_ABS, ABS_X, 91), kSync});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].deltaX, 91.0 * 1440 / 32767, 1e-9);

  KernelInputDecoder accelerometer(0);
  accelerometer.ignoreAbsoluteMotion();
  EXPECT_TRUE(decode(accelerometer, {r(EV_ABS, ABS_X, 0), kSync, r(EV_ABS, ABS_X, 500), kSync}).empty());
}

TEST(KernelInputDecoder, RelativeCountsArePixelsOfTheDesktopsScale) {
  // At two pixels a point a 3-count move is 1.5 points: under the jitter threshold.
  KernelInputDecoder mouse(0);
  mouse.setPixelsPerPoint(2);
  auto out = decode(mouse, {r(EV_REL, REL_X, 3), r(EV_REL, REL_Y, -4), kSync});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_DOUBLE_EQ(out[0].deltaX, 1.5);
  EXPECT_DOUBLE_EQ(out[0].deltaY, -2);
}

TEST(KernelInputDecoder, HoldingFollowsKeysAndButtonsButNotModifiersOrTouches) {
  KernelInputDecoder d(0);
  EXPECT_FALSE(d.holding());
  decode(d, {r(EV_KEY, KEY_LEFTCTRL, 1), r(EV_KEY, BTN_TOUCH, 1), kSync});
  EXPECT_FALSE(d.holding());
  decode(d, {r(EV_KEY, KEY_DOWN, 1), kSync});
  EXPECT_TRUE(d.holding());
  decode(d, {r(EV_KEY, KEY_DOWN, 2), kSync, r(EV_KEY, BTN_LEFT, 1), kSync, r(EV_KEY, KEY_DOWN, 0), kSync});
  EXPECT_TRUE(d.holding()) << "the button is still down";
  decode(d, {r(EV_KEY, BTN_LEFT, 0), kSync});
  EXPECT_FALSE(d.holding());
}

TEST(KernelInputDecoder, AfterLostRecordsTheHeldStateIsTakenFromTheDeviceOrDropped) {
  KernelInputDecoder d(0);
  decode(d, {r(EV_KEY, KEY_A, 1), kSync});
  // The release was among the lost records.
  decode(d, {r(EV_SYN, SYN_DROPPED, 0), kSync});
  ASSERT_TRUE(d.needsResync());
  d.resync(std::nullopt);
  EXPECT_FALSE(d.needsResync());
  EXPECT_FALSE(d.holding());

  std::bitset<KEY_CNT> down;
  down.set(KEY_B);
  down.set(KEY_LEFTSHIFT);
  d.resync(down);
  EXPECT_TRUE(d.holding());
  down.reset(KEY_B);
  d.resync(down);
  EXPECT_FALSE(d.holding()) << "a modifier alone is no hold";
}

}  // namespace
