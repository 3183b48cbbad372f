#include "watchpane/input/human_input_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/trace.h"
#include "platform/fake/fake_desktop.h"
#include "watchpane/input/person_input.h"

namespace {

using K = platform::InputKind;
using platform::InputEvent;
using platform::InputOrigin;
using watchpane::input::installHumanInputTap;
using watchpane::input::noHumanInputSeconds;
using watchpane::input::onTappedEvent;
using watchpane::input::secondsSinceHumanInput;

constexpr int64_t kAgentPid = 4242;      // a trusted remote-desktop relay
constexpr int64_t kAutomationPid = 777;  // any other process that posts events

class MonitorTest : public testing::Test {
 protected:
  MonitorTest() {
    start = desk.clock.absoluteTime();
    desk.remoteRelays.relays[kAgentPid] = {"x11vnc", "test"};
  }

  // Moves the clock to `offset` seconds after the monitor started.
  void at(double offset) { desk.clock.setAbsolute(start + offset); }
  double sinceStart(double offset) const { return start + offset; }

  platform::fake::FakeDesktop desk;
  watchpane::input::PersonInput personInput{desk.platform()};
  watchpane::input::HumanInputMonitor& monitor = personInput.monitor;
  double start = 0;
};

InputOrigin person() { return InputOrigin::person("test"); }
InputOrigin sentBy(int64_t pid) { return InputOrigin::software("test", pid); }

InputEvent event(K kind, InputOrigin origin = person(), double dx = 0, double dy = 0) {
  InputEvent e;
  e.kind = kind;
  e.origin = std::move(origin);
  e.deltaX = dx;
  e.deltaY = dy;
  return e;
}

// ---- installing the watch -----------------------------------------------------------------

TEST_F(MonitorTest, InstallWatchesThePersonsKindsOfInput) {
  installHumanInputTap(personInput);
  auto watch = desk.input.watch.lock();
  ASSERT_TRUE(watch);
  EXPECT_TRUE(monitor.tapInstalled);
  for (K kind : {K::PointerMoved, K::LeftDragged, K::RightDragged, K::OtherDragged, K::Scrolled, K::KeyDown,
                 K::LeftDown, K::RightDown, K::OtherDown}) {
    EXPECT_TRUE(watch->kinds.contains(kind)) << static_cast<int>(kind);
  }
  // Releases and modifiers alone are no sign of a hand at work.
  for (K kind : {K::KeyUp, K::ModifiersChanged, K::LeftUp, K::RightUp, K::OtherUp}) {
    EXPECT_FALSE(watch->kinds.contains(kind)) << static_cast<int>(kind);
  }

  // The listener reaches the classifier.
  at(1);
  desk.input.deliverNow(event(K::KeyDown));
  EXPECT_EQ(monitor.lastHumanInputAt, sinceStart(1));
}

TEST_F(MonitorTest, InstallWithoutPermissionLeavesNothingInstalled) {
  desk.input.watchAvailable = false;
  installHumanInputTap(personInput);
  EXPECT_FALSE(monitor.tapInstalled);
  EXPECT_FALSE(monitor.inputWatch);
}

// ---- classifying events -------------------------------------------------------------------

struct EventCase {
  const char* name;
  double offset;  // seconds after the monitor started
  K kind;
  InputOrigin origin;
  double dx, dy;
  bool recorded;
};

class ClassifyTest : public MonitorTest, public testing::WithParamInterface<EventCase> {};

TEST_P(ClassifyTest, RecordsOnlyThePersonsInput) {
  const EventCase& c = GetParam();
  at(c.offset);
  onTappedEvent(personInput, event(c.kind, c.origin, c.dx, c.dy));
  EXPECT_EQ(monitor.lastHumanInputAt, c.recorded ? sinceStart(c.offset) : 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Events, ClassifyTest,
    testing::Values(
        EventCase{"KeyDownInGrace", 0.1, K::KeyDown, person(), 0, 0, false},
        EventCase{"KeyDownAfterGrace", 0.2, K::KeyDown, person(), 0, 0, true},
        EventCase{"ClockBeforeStart", -5, K::KeyDown, person(), 0, 0, false},
        EventCase{"SmallMoveIsJitter", 1, K::PointerMoved, person(), 1, 2, false},
        EventCase{"MoveOverThreshold", 1, K::PointerMoved, person(), 2, 2, true},
        EventCase{"NegativeDeltasCountByLength", 1, K::PointerMoved, person(), -2, -2, true},
        EventCase{"OnePointDrag", 1, K::LeftDragged, person(), 1, 0, true},
        EventCase{"StillRightDrag", 1, K::RightDragged, person(), 0, 0, true},
        EventCase{"Scroll", 1, K::Scrolled, person(), 0, 0, true},
        EventCase{"LeftDown", 1, K::LeftDown, person(), 0, 0, true},
        EventCase{"OurOwnOrAnXtestDevice", 1, K::KeyDown, InputOrigin::software("posted by this program"), 0, 0, false},
        EventCase{"RemotePersonThroughTheDisplay", 1, K::KeyDown, InputOrigin::remotePerson("Xvnc", "test"), 0, 0, true},
        EventCase{"RemoteDesktopRelay", 1, K::LeftDown, sentBy(kAgentPid), 0, 0, true},
        EventCase{"RemoteDesktopRelayJitter", 1, K::PointerMoved, sentBy(kAgentPid), 1, 1, false},
        EventCase{"AutomationProcess", 1, K::LeftDown, sentBy(kAutomationPid), 0, 0, false},
        EventCase{"ExitedProcess", 1, K::KeyDown, sentBy(31337), 0, 0, false},
        EventCase{"NobodyCanTell", 1, K::KeyDown, InputOrigin::unknown("test"), 0, 0, false}),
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
    watchpane::input::PersonInput fresh{desk.platform()};
    fresh.monitor.monitorStartedAt = start;
    const double from = 1;
    double firstRecorded = 0;
    for (int frame = 0; frame * 0.001 < c.seconds; ++frame) {
      at(from + frame * 0.001);
      onTappedEvent(fresh, event(K::PointerMoved, person(), c.dx[frame % 2], c.dy[frame % 2]));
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

// A drift too slow for the tenth-of-a-second window still pauses when it keeps one direction
// for about a second; a resting hand's back-and-forth never does.
TEST_F(MonitorTest, ASlowDriftInOneDirectionPausesWithinASecond) {
  struct Case {
    const char* what;
    double perSecond;  // points, one move every 0.1 s
    bool alternating;
    bool recorded;
  } cases[] = {
      {"10 points a second to the right", 10, false, true},
      {"17 points a second", 17, false, true},
      {"1 point back and forth", 10, true, false},
      {"2 points a second", 2, false, false},
  };
  for (const Case& c : cases) {
    watchpane::input::PersonInput fresh{desk.platform()};
    fresh.monitor.monitorStartedAt = start;
    double firstRecorded = 0;
    for (int step = 0; step < 40 && firstRecorded == 0; ++step) {
      at(1 + step * 0.1);
      const double dx = c.perSecond / 10 * (c.alternating && step % 2 == 1 ? -1 : 1);
      onTappedEvent(fresh, event(K::PointerMoved, person(), dx, 0));
      firstRecorded = fresh.monitor.lastHumanInputAt;
    }
    if (c.recorded) {
      ASSERT_GT(firstRecorded, 0) << c.what;
      EXPECT_LE(firstRecorded - sinceStart(1), 0.65) << c.what;
    } else {
      EXPECT_EQ(firstRecorded, 0) << c.what;
    }
  }
}

TEST_F(MonitorTest, MovesOlderThanTheWindowAddNothing) {
  at(1);
  onTappedEvent(personInput, event(K::PointerMoved, person(), 2, 0));
  at(1.2);
  onTappedEvent(personInput, event(K::PointerMoved, person(), 2, 0));
  EXPECT_EQ(monitor.lastHumanInputAt, 0) << "two moves 0.2 s apart are no steady move";
  at(1.25);
  onTappedEvent(personInput, event(K::PointerMoved, person(), 1, 0));
  EXPECT_EQ(monitor.lastHumanInputAt, sinceStart(1.25));
}

TEST_F(MonitorTest, RelaysAreAskedOnlyAfterGraceAndOncePerProcess) {
  at(0.1);
  onTappedEvent(personInput, event(K::KeyDown, sentBy(kAutomationPid)));
  at(1);
  onTappedEvent(personInput, event(K::KeyDown, InputOrigin::software("test")));
  onTappedEvent(personInput, event(K::KeyDown));
  EXPECT_TRUE(desk.remoteRelays.asked.empty());

  onTappedEvent(personInput, event(K::KeyDown, sentBy(kAutomationPid)));
  onTappedEvent(personInput, event(K::KeyDown, sentBy(kAutomationPid)));
  EXPECT_EQ(desk.remoteRelays.asked, std::vector<int64_t>{kAutomationPid});
  EXPECT_EQ(personInput.remoteControl.verdicts.size(), 1u);
}

TEST_F(MonitorTest, EachDecisionIsTracedWithItsReason) {
  std::vector<std::string> lines;
  common::setTraceSink([&](std::string_view area, std::string_view text) {
    lines.push_back(std::string(area) + ": " + std::string(text));
  });
  at(1);
  onTappedEvent(personInput, event(K::KeyDown, InputOrigin::software("an XTEST device")));
  onTappedEvent(personInput, event(K::KeyDown, InputOrigin::person("a physical kernel device")));
  common::setTraceSink({});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "input: input ignored: software (an XTEST device)");
  EXPECT_EQ(lines[1], "input: input counts: person (a physical kernel device)");
}

TEST_F(MonitorTest, LastInputMovesToTheLatestAcceptedEvent) {
  at(1);
  onTappedEvent(personInput, event(K::KeyDown));
  at(2);
  onTappedEvent(personInput, event(K::KeyDown, sentBy(kAutomationPid)));  // ignored: keeps the first
  EXPECT_EQ(monitor.lastHumanInputAt, sinceStart(1));
  at(3);
  onTappedEvent(personInput, event(K::Scrolled, sentBy(kAgentPid)));
  EXPECT_EQ(monitor.lastHumanInputAt, sinceStart(3));
}

// ---- the idle question with the tap ---------------------------------------------------------

class TapAgeTest : public MonitorTest {
 protected:
  TapAgeTest() { installHumanInputTap(personInput); }
};

TEST_F(TapAgeTest, NoInputYetIs999) {
  at(10);
  EXPECT_EQ(secondsSinceHumanInput(personInput), noHumanInputSeconds);
}

TEST_F(TapAgeTest, AgeOfTheLastAcceptedInput) {
  at(10);
  desk.input.deliverNow(event(K::KeyDown));
  at(13);
  EXPECT_NEAR(secondsSinceHumanInput(personInput), 3.0, 1e-6);
}

TEST_F(TapAgeTest, InputNearThePersonsPromptClickIs999) {
  struct {
    double clickOffset;  // the accepted click, relative to the input
    bool echo;
  } cases[] = {{-0.2, true}, {0.2, true}, {0, true}, {-0.5, false}, {0.5, false}};
  at(10);
  desk.input.deliverNow(event(K::LeftDown));
  at(13);
  for (const auto& c : cases) {
    personInput.personClick.lastPersonClickAt = sinceStart(10 + c.clickOffset);
    double age = secondsSinceHumanInput(personInput);
    if (c.echo) EXPECT_EQ(age, noHumanInputSeconds) << c.clickOffset;
    else EXPECT_NEAR(age, 3.0, 1e-6) << c.clickOffset;
  }
}

TEST_F(TapAgeTest, ClockBeforeTheStartIs999) {
  at(10);
  desk.input.deliverNow(event(K::KeyDown));
  at(-1);
  EXPECT_EQ(secondsSinceHumanInput(personInput), noHumanInputSeconds);
  at(0.1);  // within the grace
  EXPECT_EQ(secondsSinceHumanInput(personInput), noHumanInputSeconds);
}

TEST_F(TapAgeTest, ClockBehindTheLastInputGivesZero) {
  at(10);
  desk.input.deliverNow(event(K::KeyDown));
  at(8);
  EXPECT_EQ(secondsSinceHumanInput(personInput), 0.0);
}

// ---- the idle question from the idle counters --------------------------------------------

class IdleCounterTest : public MonitorTest {
 protected:
  IdleCounterTest() {
    desk.input.watchAvailable = false;
    installHumanInputTap(personInput);
  }
  // An input of the kind `offset` seconds after the monitor started, as the counters see it.
  void counterSaw(K kind, double offset) { desk.input.lastInputAt[kind] = sinceStart(offset); }
};

TEST_F(IdleCounterTest, TakesTheNewestOfThePersonsKinds) {
  counterSaw(K::PointerMoved, 2);
  counterSaw(K::KeyDown, 6);
  counterSaw(K::OtherDown, 4);
  counterSaw(K::KeyUp, 9);  // not a human input type
  at(10);
  EXPECT_NEAR(secondsSinceHumanInput(personInput), 4.0, 1e-6);
  EXPECT_EQ(desk.input.idleQueries, std::vector<platform::InputKinds>{watchpane::input::humanInputKinds});
}

TEST_F(IdleCounterTest, InputAtOrBeforeTheGraceIs999) {
  struct {
    double inputOffset;
    bool usable;
  } cases[] = {{-30, false}, {0, false}, {0.1, false}, {0.3, true}};
  for (const auto& c : cases) {
    desk.input.lastInputAt.clear();
    counterSaw(K::LeftDragged, c.inputOffset);
    at(10);
    double age = secondsSinceHumanInput(personInput);
    if (c.usable) EXPECT_NEAR(age, 10 - c.inputOffset, 1e-6) << c.inputOffset;
    else EXPECT_EQ(age, noHumanInputSeconds) << c.inputOffset;
  }
}

TEST_F(IdleCounterTest, NoInputEverIs999) {
  at(10);
  EXPECT_EQ(secondsSinceHumanInput(personInput), noHumanInputSeconds);
}

TEST_F(IdleCounterTest, ThePersonsPromptClickIsNoTakeover) {
  counterSaw(K::LeftDown, 5);
  personInput.personClick.lastPersonClickAt = sinceStart(5.1);
  at(8);
  EXPECT_EQ(secondsSinceHumanInput(personInput), noHumanInputSeconds);
}

}  // namespace
