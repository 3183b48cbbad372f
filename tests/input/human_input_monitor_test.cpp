#include "watchpane/input/human_input_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"
#include "watchpane/core/process_state.h"

namespace {

namespace et = platform::eventtype;
using platform::InputEvent;
using watchpane::input::humanEventMask;
using watchpane::input::installHumanInputTap;
using watchpane::input::noHumanInputSeconds;
using watchpane::input::onTappedEvent;
using watchpane::input::secondsSinceHumanInput;
using watchpane::input::syntheticEventMarker;

constexpr int64_t kAgentPid = 4242;      // a recognised remote-desktop agent
constexpr int64_t kAutomationPid = 777;  // any other process that posts events

class MonitorTest : public testing::Test {
 protected:
  MonitorTest() {
    start = desk.clock.absoluteTime();
    desk.codeSigning.identities[kAgentPid] = {process.remoteControl.requirements[0]};
    desk.codeSigning.identities[kAutomationPid] = {};
  }

  // Moves the clock to `offset` seconds after the monitor started.
  void at(double offset) { desk.clock.setAbsolute(start + offset); }
  double sinceStart(double offset) const { return start + offset; }

  platform::fake::FakeDesktop desk;
  watchpane::ProcessState process{desk.platform(), {"watchpane", "overlay"}};
  watchpane::input::HumanInputMonitor& monitor = process.monitor;
  double start = 0;
};

InputEvent event(int64_t pid = 0, int64_t userData = 0, double dx = 0, double dy = 0) {
  InputEvent e;
  e.sourceUnixProcessId = pid;
  e.sourceUserData = userData;
  e.deltaX = dx;
  e.deltaY = dy;
  return e;
}

TEST(HumanEventMask, HasTheNineTypeBits) {
  uint64_t expected = 0;
  for (int bit : {1, 3, 5, 6, 7, 10, 22, 25, 27}) expected |= uint64_t{1} << bit;
  EXPECT_EQ(humanEventMask(), expected);
  EXPECT_EQ(humanEventMask(), 0x0A40'04EAu);
}

TEST(HumanEventMask, TypesOf64OrMoreAddNothing) {
  const std::vector<uint32_t> types = {5, 63, 64, 65, 200, 0xFFFFFFFFu};
  EXPECT_EQ(watchpane::input::eventMask(types), (uint64_t{1} << 5) | (uint64_t{1} << 63));
}

TEST(SyntheticEventMarker, IsNonzero) { EXPECT_NE(syntheticEventMarker, 0); }

// ---- installing the tap -------------------------------------------------------------------

TEST_F(MonitorTest, InstallCreatesAListenOnlySessionTapOnTheCommonModes) {
  installHumanInputTap(process);

  const std::vector<std::string> log = {"tapCreate", "createRunLoopSource 0", "addRunLoopSource common",
                                        "tapEnable 1"};
  EXPECT_EQ(desk.input.log, log);
  ASSERT_TRUE(desk.input.tap);
  EXPECT_EQ(desk.input.tap->location, platform::TapLocation::Session);
  EXPECT_EQ(desk.input.tap->placement, platform::TapPlacement::HeadInsert);
  EXPECT_EQ(desk.input.tap->options, platform::TapOptions::ListenOnly);
  EXPECT_EQ(desk.input.tap->mask, humanEventMask());
  EXPECT_TRUE(desk.input.tap->enabled);
  EXPECT_EQ(monitor.eventTap, desk.input.tap);
  EXPECT_TRUE(monitor.tapInstalled);

  // The callback reaches the classifier.
  at(1);
  desk.input.deliverNow(et::KeyDown, event());
  EXPECT_EQ(monitor.lastHumanInputAt, sinceStart(1));
}

TEST_F(MonitorTest, InstallWithoutPermissionLeavesNothingInstalled) {
  desk.input.tapAvailable = false;
  installHumanInputTap(process);
  EXPECT_EQ(desk.input.log, std::vector<std::string>{"tapCreate"});
  EXPECT_FALSE(monitor.tapInstalled);
  EXPECT_FALSE(monitor.eventTap);
  EXPECT_EQ(desk.input.enableCalls, 0);
}

// ---- classifying events -------------------------------------------------------------------

struct EventCase {
  const char* name;
  double offset;  // seconds after the monitor started
  uint32_t type;
  int64_t pid;
  int64_t userData;
  double dx, dy;
  bool recorded;
};

class ClassifyTest : public MonitorTest, public testing::WithParamInterface<EventCase> {};

TEST_P(ClassifyTest, RecordsOnlyThePersonsInput) {
  const EventCase& c = GetParam();
  at(c.offset);
  onTappedEvent(process, c.type, event(c.pid, c.userData, c.dx, c.dy));
  EXPECT_EQ(monitor.lastHumanInputAt, c.recorded ? sinceStart(c.offset) : 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Events, ClassifyTest,
    testing::Values(
        EventCase{"KeyDownInGrace", 0.1, et::KeyDown, 0, 0, 0, 0, false},
        EventCase{"KeyDownAfterGrace", 0.2, et::KeyDown, 0, 0, 0, 0, true},
        EventCase{"ClockBeforeStart", -5, et::KeyDown, 0, 0, 0, 0, false},
        EventCase{"SmallMoveIsJitter", 1, et::MouseMoved, 0, 0, 1, 2, false},
        EventCase{"MoveOverThreshold", 1, et::MouseMoved, 0, 0, 2, 2, true},
        EventCase{"NegativeDeltasCountByLength", 1, et::MouseMoved, 0, 0, -2, -2, true},
        EventCase{"OnePointDrag", 1, et::LeftMouseDragged, 0, 0, 1, 0, true},
        EventCase{"StillRightDrag", 1, et::RightMouseDragged, 0, 0, 0, 0, true},
        EventCase{"Scroll", 1, et::ScrollWheel, 0, 0, 0, 0, true},
        EventCase{"LeftDown", 1, et::LeftMouseDown, 0, 0, 0, 0, true},
        EventCase{"MarkerFromHardware", 1, et::KeyDown, 0, syntheticEventMarker, 0, 0, false},
        EventCase{"MarkerFromAgent", 1, et::LeftMouseDown, kAgentPid, syntheticEventMarker, 0, 0, false},
        EventCase{"OtherUserDataFromHardware", 1, et::KeyDown, 0, 12345, 0, 0, true},
        EventCase{"RemoteDesktopAgent", 1, et::LeftMouseDown, kAgentPid, 0, 0, 0, true},
        EventCase{"RemoteDesktopAgentJitter", 1, et::MouseMoved, kAgentPid, 0, 1, 1, false},
        EventCase{"AutomationProcess", 1, et::LeftMouseDown, kAutomationPid, 0, 0, 0, false},
        EventCase{"ExitedProcess", 1, et::KeyDown, 31337, 0, 0, 0, false},
        EventCase{"UnknownPoster", 1, et::KeyDown, -1, 0, 0, 0, false}),
    [](const testing::TestParamInfo<EventCase>& param) { return std::string(param.param.name); });

// The jitter threshold applies to the person's motion summed over a short window, not to each
// event: a 1000 Hz mouse moved slowly reports a count or two a frame.
TEST_F(MonitorTest, ASlowSteadyMoveIsSeenWhileARestingHandsJitterIsNot) {
  struct Case {
    const char* what;
    double dx[2], dy[2];  // alternating frames
    double seconds;
    bool recorded;
  } cases[] = {
      {"one count a frame to the right", {1, 1}, {0, 0}, 0.3, true},
      {"one count a frame, diagonally, slower than one point", {0.6, 0.6}, {-0.6, -0.6}, 0.3, true},
      {"back and forth by one count", {1, -1}, {0, 0}, 3, false},
      {"back and forth by one count on both axes", {1, -1}, {-1, 1}, 3, false},
      {"the move of a hand resting on the other axis", {1, -1}, {1, -1}, 3, false},
  };
  for (const Case& c : cases) {
    watchpane::ProcessState fresh{desk.platform(), {"watchpane", "overlay"}};
    fresh.monitor.monitorStartedAt = start;
    const double from = 1;
    double firstRecorded = 0;
    for (int frame = 0; frame * 0.001 < c.seconds; ++frame) {
      at(from + frame * 0.001);
      onTappedEvent(fresh, et::MouseMoved, event(0, 0, c.dx[frame % 2], c.dy[frame % 2]));
      if (firstRecorded == 0) firstRecorded = fresh.monitor.lastHumanInputAt;
    }
    if (c.recorded) {
      ASSERT_GT(firstRecorded, 0) << c.what;
      // Within a few frames: the pause follows at the next tick, as for any move.
      EXPECT_LT(firstRecorded - sinceStart(from), 0.01) << c.what;
    } else {
      EXPECT_EQ(fresh.monitor.lastHumanInputAt, 0) << c.what;
    }
  }
}

TEST_F(MonitorTest, MovesOlderThanTheWindowAddNothing) {
  at(1);
  onTappedEvent(process, et::MouseMoved, event(0, 0, 2, 0));
  at(1.2);
  onTappedEvent(process, et::MouseMoved, event(0, 0, 2, 0));
  EXPECT_EQ(monitor.lastHumanInputAt, 0) << "two moves 0.2 s apart are no steady move";
  at(1.25);
  onTappedEvent(process, et::MouseMoved, event(0, 0, 1, 0));
  EXPECT_EQ(monitor.lastHumanInputAt, sinceStart(1.25));
}

TEST_F(MonitorTest, CodeSigningIsAskedOnlyAfterGraceAndMarker) {
  at(0.1);
  onTappedEvent(process, et::KeyDown, event(kAutomationPid));
  at(1);
  onTappedEvent(process, et::KeyDown, event(kAutomationPid, syntheticEventMarker));
  onTappedEvent(process, et::KeyDown, event(0));
  EXPECT_TRUE(desk.codeSigning.calls.empty());

  onTappedEvent(process, et::KeyDown, event(kAutomationPid));
  onTappedEvent(process, et::KeyDown, event(kAutomationPid));
  EXPECT_EQ(desk.codeSigning.calls.front().op, "guest");
  EXPECT_EQ(process.remoteControl.verdicts.size(), 1u);
}

TEST_F(MonitorTest, LastInputMovesToTheLatestAcceptedEvent) {
  at(1);
  onTappedEvent(process, et::KeyDown, event());
  at(2);
  onTappedEvent(process, et::KeyDown, event(kAutomationPid));  // ignored: keeps the first
  EXPECT_EQ(monitor.lastHumanInputAt, sinceStart(1));
  at(3);
  onTappedEvent(process, et::ScrollWheel, event(kAgentPid));
  EXPECT_EQ(monitor.lastHumanInputAt, sinceStart(3));
}

TEST_F(MonitorTest, DisabledNotificationReenablesTheTapWithoutRecording) {
  installHumanInputTap(process);
  for (uint32_t type : {et::TapDisabledByTimeout, et::TapDisabledByUserInput}) {
    desk.input.tap->enabled = false;  // the system switched it off
    int calls = desk.input.enableCalls;
    at(5);
    desk.input.deliverNow(type, event());
    EXPECT_TRUE(desk.input.tap->enabled) << type;
    EXPECT_EQ(desk.input.enableCalls, calls + 1) << type;
    EXPECT_EQ(monitor.lastHumanInputAt, 0.0) << type;
  }
}

TEST_F(MonitorTest, DisabledNotificationWithoutATapIsHarmless) {
  at(5);
  onTappedEvent(process, et::TapDisabledByTimeout, event());
  EXPECT_EQ(desk.input.enableCalls, 0);
  EXPECT_EQ(monitor.lastHumanInputAt, 0.0);
}

// ---- the idle question with the tap ---------------------------------------------------------

class TapAgeTest : public MonitorTest {
 protected:
  TapAgeTest() { installHumanInputTap(process); }
};

TEST_F(TapAgeTest, NoInputYetIs999) {
  at(10);
  EXPECT_EQ(secondsSinceHumanInput(process), noHumanInputSeconds);
}

TEST_F(TapAgeTest, AgeOfTheLastAcceptedInput) {
  at(10);
  desk.input.deliverNow(et::KeyDown, event());
  at(13);
  EXPECT_NEAR(secondsSinceHumanInput(process), 3.0, 1e-6);
}

TEST_F(TapAgeTest, InputNearThePersonsPromptClickIs999) {
  struct {
    double clickOffset;  // the accepted click, relative to the input
    bool echo;
  } cases[] = {{-0.2, true}, {0.2, true}, {0, true}, {-0.5, false}, {0.5, false}};
  at(10);
  desk.input.deliverNow(et::LeftMouseDown, event());
  at(13);
  for (const auto& c : cases) {
    process.personClick.lastPersonClickAt = sinceStart(10 + c.clickOffset);
    double age = secondsSinceHumanInput(process);
    if (c.echo) EXPECT_EQ(age, noHumanInputSeconds) << c.clickOffset;
    else EXPECT_NEAR(age, 3.0, 1e-6) << c.clickOffset;
  }
}

TEST_F(TapAgeTest, ClockBeforeTheStartIs999) {
  at(10);
  desk.input.deliverNow(et::KeyDown, event());
  at(-1);
  EXPECT_EQ(secondsSinceHumanInput(process), noHumanInputSeconds);
  at(0.1);  // within the grace
  EXPECT_EQ(secondsSinceHumanInput(process), noHumanInputSeconds);
}

TEST_F(TapAgeTest, ClockBehindTheLastInputGivesZero) {
  at(10);
  desk.input.deliverNow(et::KeyDown, event());
  at(8);
  EXPECT_EQ(secondsSinceHumanInput(process), 0.0);
}

// ---- the idle question from the idle counters --------------------------------------------

class IdleCounterTest : public MonitorTest {
 protected:
  IdleCounterTest() {
    desk.input.tapAvailable = false;
    installHumanInputTap(process);
  }
  // An event of the type `offset` seconds after the monitor started, as the counters see it.
  void counterSaw(uint32_t type, double offset) { desk.input.lastEventAt[type] = sinceStart(offset); }
};

TEST_F(IdleCounterTest, AsksEachTypeInOrderAndTakesTheNewest) {
  counterSaw(et::MouseMoved, 2);
  counterSaw(et::KeyDown, 6);
  counterSaw(et::OtherMouseDown, 4);
  counterSaw(et::KeyUp, 9);  // not a human input type
  at(10);
  EXPECT_NEAR(secondsSinceHumanInput(process), 4.0, 1e-6);
  const auto& types = watchpane::input::humanEventTypes;
  EXPECT_EQ(desk.input.idleQueries, std::vector<uint32_t>(types.begin(), types.end()));
}

TEST_F(IdleCounterTest, InputAtOrBeforeTheGraceIs999) {
  struct {
    double inputOffset;
    bool usable;
  } cases[] = {{-30, false}, {0, false}, {0.1, false}, {0.3, true}};
  for (const auto& c : cases) {
    desk.input.lastEventAt.clear();
    counterSaw(et::LeftMouseDragged, c.inputOffset);
    at(10);
    double age = secondsSinceHumanInput(process);
    if (c.usable) EXPECT_NEAR(age, 10 - c.inputOffset, 1e-6) << c.inputOffset;
    else EXPECT_EQ(age, noHumanInputSeconds) << c.inputOffset;
  }
}

TEST_F(IdleCounterTest, NoInputEverIs999) {
  at(10);
  EXPECT_EQ(secondsSinceHumanInput(process), noHumanInputSeconds);
}

TEST_F(IdleCounterTest, ThePersonsPromptClickIsNoTakeover) {
  counterSaw(et::LeftMouseDown, 5);
  process.personClick.lastPersonClickAt = sinceStart(5.1);
  at(8);
  EXPECT_EQ(secondsSinceHumanInput(process), noHumanInputSeconds);
}

}  // namespace
