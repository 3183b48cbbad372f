#include <cmath>
#include <limits>

#include "overlay_fixture.h"
#include "watchpane/core/hold.h"

namespace coretest {
namespace {

using watchpane::countdownFigure;

struct Write {
  double atAbs;  // absolute time of the tick that wrote
  JsonObject state;
};

class HoldTest : public OverlayFixture {
 protected:
  // Runs ticks for the given seconds, collecting every write of the state file.
  void runFor(double seconds) {
    const double end = desk.clock.absoluteTime() + seconds;
    while (desk.clock.absoluteTime() < end) {
      const double at = desk.clock.absoluteTime();
      const int before = desk.files.writeCount;
      ASSERT_EQ(tick(), std::nullopt);
      if (desk.files.writeCount != before) writes.push_back({at, fileState()});
    }
  }
  std::vector<common::JsonValue> countdownValues() const {
    std::vector<common::JsonValue> values;
    for (const Write& w : writes) values.push_back(w.state["countdown_remaining"]);
    return values;
  }
  static std::vector<common::JsonValue> figures(std::initializer_list<int> ns, bool withResume = true) {
    std::vector<common::JsonValue> values{nullptr};
    for (int n : ns) values.emplace_back(n);
    if (withResume) values.emplace_back(0);
    return values;
  }

  std::vector<Write> writes;
};

TEST_F(HoldTest, PersonsInputPausesWithinOneTickAndShowsHolding) {
  start();
  putState({{"state", "active"}, {"step", "Opening the file"}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(desk.files.writeCount, 0);

  touch();
  const double now = desk.clock.wallTime();
  ASSERT_EQ(tick(), std::nullopt);
  JsonObject state = fileState();
  EXPECT_EQ(state["state"], "paused");
  EXPECT_EQ(state["paused_by"], "human_hold");
  EXPECT_TRUE(state["countdown_remaining"].is_null());
  EXPECT_DOUBLE_EQ(state["auto_stop_at"].get<double>(), now + 15);
  EXPECT_EQ(state["step"], "Opening the file");
  EXPECT_TRUE(overlay->hold.holding);
  EXPECT_EQ(holdBadge(), "\u23F8");
  EXPECT_EQ(holdLabel(), "Holding\u2026");
  EXPECT_TRUE(holdPillShown());
  EXPECT_EQ(lastWait, watchpane::TickWait::PumpEvents);  // the close button shows
}

TEST_F(HoldTest, DefaultsCountFiveToOneThenResumeAfterFivePointFiveFiveSeconds) {
  start();
  putState({{"state", "active"}, {"controller_note", {{"keep", true}}}});
  touch();
  const double inputAt = desk.clock.absoluteTime();
  runFor(7);

  EXPECT_EQ(countdownValues(), figures({5, 4, 3, 2, 1}));
  ASSERT_FALSE(writes.empty());
  const Write& resume = writes.back();
  EXPECT_GE(resume.atAbs - inputAt, 5.55 - 1e-9);
  EXPECT_LT(resume.atAbs - inputAt, 5.55 + watchpane::kTickInterval);
  EXPECT_EQ(resume.state["state"], "active");
  EXPECT_FALSE(resume.state.contains("paused_by"));
  EXPECT_EQ(resume.state["countdown_remaining"], 0);
  EXPECT_EQ(resume.state["resumed_after_hold"], true);
  EXPECT_DOUBLE_EQ(resume.state["auto_stop_at"].get<double>(),
                   resume.atAbs + platform::fake::kWallOffset + 15);
  EXPECT_FALSE(overlay->hold.holding);
  EXPECT_EQ(overlay->hold.countdownShown, 0);
  EXPECT_FALSE(holdPillShown());

  // The settle time passes with "Holding…", each figure lasts a second.
  for (size_t i = 1; i + 1 < writes.size(); ++i) {
    const double expectedAt = inputAt + 0.55 + static_cast<double>(i - 1);
    EXPECT_NEAR(writes[i].atAbs, expectedAt, watchpane::kTickInterval) << "figure write " << i;
    EXPECT_DOUBLE_EQ(writes[i].state["auto_stop_at"].get<double>(),
                     writes[i].atAbs + platform::fake::kWallOffset + 15);
  }
  // Unknown keys ride along through every write-back.
  for (const Write& w : writes) EXPECT_EQ(w.state["controller_note"], JsonObject({{"keep", true}}));
}

struct TimingCase {
  const char* name;
  JsonObject state;
  std::vector<int> figures;
  double resumeAfter;  // seconds from the input to the resume write
};

class HoldTimingTest : public HoldTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(HoldTimingTest, FiguresAndResumeTime) {
  const TimingCase& c = GetParam();
  start();
  putState(c.state);
  touch();
  const double inputAt = desk.clock.absoluteTime();
  runFor(c.resumeAfter + 1);
  std::vector<common::JsonValue> expected{nullptr};
  for (int n : c.figures) expected.emplace_back(n);
  expected.emplace_back(0);
  EXPECT_EQ(countdownValues(), expected);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_GE(writes.back().atAbs - inputAt, c.resumeAfter - 1e-9);
  EXPECT_LT(writes.back().atAbs - inputAt, c.resumeAfter + watchpane::kTickInterval);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldTimingTest,
    ::testing::Values(
        TimingCase{"countdown_2_5", {{"hold_countdown_sec", 2.5}}, {3, 2, 1}, 0.55 + 2.5},
        TimingCase{"countdown_0_2_raised_to_1", {{"hold_countdown_sec", 0.2}}, {1}, 0.55 + 1},
        TimingCase{"countdown_8", {{"hold_countdown_sec", 8}}, {8, 7, 6, 5, 4, 3, 2, 1}, 0.55 + 8},
        TimingCase{"countdown_as_text_uses_5", {{"hold_countdown_sec", "3"}}, {5, 4, 3, 2, 1}, 0.55 + 5},
        TimingCase{"settle_0_used_as_0_15", {{"idle_settle_sec", 0}}, {5, 4, 3, 2, 1}, 0.15 + 5},
        TimingCase{"settle_2", {{"idle_settle_sec", 2}, {"hold_countdown_sec", 1}}, {1}, 2 + 1}),
    [](const ::testing::TestParamInfo<TimingCase>& tp) { return std::string(tp.param.name); });

TEST_F(HoldTest, PauseDeadlineFollowsTheCountdownLength) {
  start();
  putState({{"hold_countdown_sec", 8}});
  touch();
  const double now = desk.clock.wallTime();
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_DOUBLE_EQ(fileState()["auto_stop_at"].get<double>(), now + 18);
}

TEST_F(HoldTest, ATouchSeenByALateTickStillPausesAndAnOldOneDoesNot) {
  start();
  putState({{"state", "active"}});
  ASSERT_EQ(tick(), std::nullopt);
  // The next tick comes 0.3 s after the touch, long past the freshness of 0.16 s.
  touch();
  desk.clock.advance(0.3);
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(fileState()["state"], "paused");
  EXPECT_TRUE(overlay->hold.holding);

  // Input a previous tick already saw starts nothing later: made while the controller waited.
  start();
  putState({{"state", "active"}, {"waiting_user", true}});
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  putState({{"state", "active"}});
  desk.clock.advance(0.3);
  const int writesBefore = desk.files.writeCount;
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_FALSE(overlay->hold.holding);
  EXPECT_EQ(desk.files.writeCount, writesBefore);
}

TEST_F(HoldTest, TouchDuringCountdownWritesNullAgainAndContinuousTouchWritesNothing) {
  start();
  putState({{"state", "active"}});
  touch();
  runFor(1.0);  // "Holding…", then figure 5
  ASSERT_EQ(countdownValues(), figures({5}, false));
  EXPECT_EQ(holdBadge(), "5");
  EXPECT_EQ(holdLabel(), "Resuming in 5s");

  // Touching again: back to "Holding…" with one pause write.
  touch();
  writes.clear();
  runFor(0.08);
  EXPECT_EQ(countdownValues(), figures({}, false));
  EXPECT_EQ(holdLabel(), "Holding\u2026");

  // Touching on every tick for two seconds writes nothing more.
  writes.clear();
  for (int i = 0; i < 25; ++i) {
    touch();
    runFor(0.08);
  }
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(holdLabel(), "Holding\u2026");
  EXPECT_TRUE(overlay->hold.holding);
}

TEST_F(HoldTest, SimulatedTouchSeqStartsAHoldOnlyWhenRaised) {
  start();
  putState({{"simulated_touch_seq", 3}});
  ASSERT_EQ(tick(), std::nullopt);  // first tick: 3 is above the 0 seen so far
  EXPECT_TRUE(overlay->hold.holding);
  runFor(7);
  ASSERT_FALSE(overlay->hold.holding);
  EXPECT_EQ(overlay->hold.lastTouchSeq, 3);

  const int before = desk.files.writeCount;
  for (int64_t seq : {3, 2}) {
    JsonObject state = fileState();
    state["simulated_touch_seq"] = seq;
    state["auto_stop_at"] = 0;
    putState(state);
    ASSERT_EQ(tick(), std::nullopt);
    EXPECT_FALSE(overlay->hold.holding) << "seq " << seq;
  }
  EXPECT_EQ(desk.files.writeCount, before);

  JsonObject state = fileState();
  state["simulated_touch_seq"] = 4;
  putState(state);
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_TRUE(overlay->hold.holding);
  EXPECT_EQ(fileState()["paused_by"], "human_hold");
  EXPECT_EQ(process->monitor.lastHumanInputAt, 0);  // no human input behind it
}

TEST_F(HoldTest, SimulatedTouchSeqWhileNotEligibleIsOnlyRecorded) {
  start();
  putState({{"simulated_touch_seq", 2.5}});  // not an integer: 0
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(overlay->hold.lastTouchSeq, 0);

  putState({{"simulated_touch_seq", 7}, {"waiting_user", true}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(overlay->hold.lastTouchSeq, 7);
  EXPECT_FALSE(overlay->hold.holding);
  putState({{"simulated_touch_seq", 7}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_FALSE(overlay->hold.holding);
  EXPECT_EQ(desk.files.writeCount, 0);
}

class HoldDropTest : public HoldTest, public ::testing::WithParamInterface<JsonObject> {};

TEST_P(HoldDropTest, DropsTheHoldWithoutAWrite) {
  start();
  putState({{"state", "active"}});
  touch();
  runFor(1.0);
  ASSERT_TRUE(overlay->hold.holding);
  const int64_t shown = overlay->hold.countdownShown;

  JsonObject state = fileState();
  state.update(GetParam());
  putState(state);
  const int before = desk.files.writeCount;
  touch();  // fresh input starts no hold here either
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_FALSE(overlay->hold.holding);
  EXPECT_FALSE(holdPillShown());
  EXPECT_EQ(desk.files.writeCount, before);
  EXPECT_EQ(overlay->hold.countdownShown, shown);
  EXPECT_EQ(fileState()["paused_by"], "human_hold");  // the pause stays in the file
}

INSTANTIATE_TEST_SUITE_P(WaitingOrPrompt, HoldDropTest,
                         ::testing::Values(JsonObject{{"waiting_user", true}},
                                           JsonObject{{"state", "paused"},
                                                      {"ask", {{"id", "q1"}, {"prompt", "Go on?"}}}}));

TEST_F(HoldTest, ActiveKeepingPausedByHumanHoldDoesNotCancel) {
  start();
  putState({{"state", "active"}});
  touch();
  runFor(1.0);
  JsonObject state = fileState();
  state["state"] = "active";
  putState(state);
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_TRUE(overlay->hold.holding);
}

// What the controller writes after the overlay's pause or resume, and when: a write made from
// what it read before the pause (no human_hold_at of this hold) gets the pause again for as long
// as the hold lasts; this hold's own pause put back after the resume is undone within a moment
// of it; the controller's decision (it kept the mark) counts at once.
struct AfterWriteCase {
  const char* name;
  bool afterResume;     // else after the pause
  double delay;         // seconds from the overlay's write to the controller's
  bool keepsMark;       // the controller's write carries this hold's human_hold_at
  bool ownPause;        // after the resume: the write puts this hold's pause back
  bool writtenAgain;    // the overlay writes its pause (resume) again
};

class AfterWriteTest : public HoldTest, public ::testing::WithParamInterface<AfterWriteCase> {};

TEST_P(AfterWriteTest, RacingWritesAreUndoneTheControllersDecisionsKept) {
  const AfterWriteCase& c = GetParam();
  start();
  // A long settle keeps figure writes out of the pause cases.
  putState({{"state", "active"}, {"mine", 1}, {"idle_settle_sec", c.afterResume ? 0.15 : 10.0},
            {"hold_countdown_sec", 1}});
  const JsonObject before = fileState();
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  const JsonObject pause = fileState();
  const double mark = pause[watchpane::kHoldMarkKey].get<double>();
  JsonObject last = pause;
  if (c.afterResume) {
    for (int i = 0; i < 40 && overlay->hold.holding; ++i) {
      last = fileState();
      ASSERT_EQ(tick(), std::nullopt);
    }
    ASSERT_EQ(fileState()["resumed_after_hold"], true);
  }
  runFor(c.delay);

  // The controller's write: its own change merged into what it read.
  JsonObject controller = c.afterResume ? (c.ownPause ? last : JsonObject{{"state", "paused"}, {"paused_by", "agent"}})
                                        : before;
  controller["mine"] = 2;
  if (c.keepsMark) controller[watchpane::kHoldMarkKey] = mark;
  putState(controller);
  const int writesBefore = desk.files.writeCount;
  ASSERT_EQ(tick(), std::nullopt);

  const JsonObject now = fileState();
  EXPECT_EQ(now["mine"], 2) << "the controller's change is kept";
  if (!c.writtenAgain) {
    EXPECT_EQ(desk.files.writeCount, writesBefore);
    EXPECT_FALSE(overlay->hold.holding);
    return;
  }
  EXPECT_EQ(desk.files.writeCount, writesBefore + 1);
  EXPECT_EQ(now[watchpane::kHoldMarkKey], mark);
  if (c.afterResume) {
    EXPECT_EQ(now["state"], "active");
    EXPECT_FALSE(now.contains("paused_by"));
    EXPECT_FALSE(overlay->hold.holding);
  } else {
    EXPECT_EQ(now["state"], "paused");
    EXPECT_EQ(now["paused_by"], "human_hold");
    EXPECT_TRUE(now["countdown_remaining"].is_null());
    EXPECT_TRUE(overlay->hold.holding);
    EXPECT_EQ(holdLabel(), "Holding\u2026");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterWriteTest,
    ::testing::Values(
        AfterWriteCase{"stale_active_on_the_next_tick_pause_again", false, 0, false, false, true},
        AfterWriteCase{"stale_active_just_within_the_moment", false, 0.85, false, false, true},
        AfterWriteCase{"stale_active_long_after_the_pause_pause_again", false, 4.0, false, false, true},
        AfterWriteCase{"active_keeping_the_mark_is_the_controllers_at_once", false, 0, true, false, false},
        AfterWriteCase{"own_pause_back_after_the_resume_resume_again", true, 0, true, true, true},
        AfterWriteCase{"own_pause_back_after_the_moment_is_left", true, 1.1, true, true, false},
        AfterWriteCase{"the_controllers_own_pause_after_the_resume_is_left", true, 0, true, false, false}),
    [](const ::testing::TestParamInfo<AfterWriteCase>& tp) { return std::string(tp.param.name); });

TEST_F(HoldTest, AnActiveFromAnEarlierHoldsReadIsAStaleWrite) {
  start();
  putState({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}});
  touch();
  runFor(2);
  ASSERT_FALSE(overlay->hold.holding);
  const JsonObject resumed = fileState();  // carries the first hold's mark
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_NE(fileState()[watchpane::kHoldMarkKey], resumed[watchpane::kHoldMarkKey]);
  putState(resumed);
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_TRUE(overlay->hold.holding);
  EXPECT_EQ(fileState()["state"], "paused");
}

// The controller took a hold back (it kept the hold's mark), and the person touches the machine
// again before the overlay has seen that: the touch is a hold of its own, with a mark the
// controller has not seen, whether the taken-back hold still showed "Holding…" or a figure.
TEST_F(HoldTest, ATouchAfterTheControllerTookTheRunBackPausesAgain) {
  for (const bool counting : {false, true}) {
    SCOPED_TRACE(counting ? "during the countdown" : "during Holding\u2026");
    start();
    putState({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 8}, {"mine", 1}});
    touch();
    ASSERT_EQ(tick(), std::nullopt);
    if (counting) {
      for (int i = 0; i < 40 && !fileState()["countdown_remaining"].is_number(); ++i) ASSERT_EQ(tick(), std::nullopt);
    }
    JsonObject takenBack = fileState();
    ASSERT_EQ(takenBack["state"], "paused");
    ASSERT_EQ(takenBack["countdown_remaining"].is_number(), counting);
    const common::JsonValue firstMark = takenBack[watchpane::kHoldMarkKey];
    takenBack["state"] = "active";
    takenBack["paused_by"] = "controller";
    takenBack["mine"] = 2;
    putState(takenBack);
    desk.clock.advance(0.01);
    touch();
    ASSERT_EQ(tick(), std::nullopt);

    const JsonObject now = fileState();
    EXPECT_EQ(now["state"], "paused");
    EXPECT_EQ(now["paused_by"], "human_hold");
    EXPECT_TRUE(now["countdown_remaining"].is_null());
    EXPECT_EQ(now["mine"], 2) << "the controller's keys are kept";
    ASSERT_TRUE(now[watchpane::kHoldMarkKey].is_number());
    EXPECT_NE(now[watchpane::kHoldMarkKey], firstMark) << "a renewal of the hold the controller took back";
    EXPECT_TRUE(overlay->hold.holding);
    EXPECT_EQ(holdLabel(), "Holding\u2026");

    // The controller takes this one back too, and the person stays still: it stays taken back.
    JsonObject again = now;
    again["state"] = "active";
    again["paused_by"] = "controller";
    putState(again);
    const int writesBefore = desk.files.writeCount;
    ASSERT_EQ(tick(), std::nullopt);
    EXPECT_EQ(desk.files.writeCount, writesBefore);
    EXPECT_FALSE(overlay->hold.holding);
  }
}

// What the controller writes while the overlay waits between two ticks of a hold. A write made
// from what it read before the pause (no mark of this hold) gets the pause back within the wait,
// merged into it; what the next tick decides on is left for it.
struct BetweenTicksCase {
  const char* name;
  JsonObject write;  // besides the controller's own key, "mine": 2
  bool withMark;     // the write carries this hold's human_hold_at
  bool pausedAgain;
};

class BetweenTicksTest : public HoldTest, public ::testing::WithParamInterface<BetweenTicksCase> {};

TEST_P(BetweenTicksTest, AStaleWriteGetsThePauseBackBeforeTheNextTick) {
  const BetweenTicksCase& c = GetParam();
  start();
  putState({{"state", "active"}, {"mine", 1}, {"idle_settle_sec", 10.0}});
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  const JsonObject pause = fileState();
  ASSERT_EQ(pause["state"], "paused");

  // The controller's write lands in the first moment of the wait.
  JsonObject write = c.write;
  write["mine"] = 2;
  if (c.withMark) write[watchpane::kHoldMarkKey] = pause[watchpane::kHoldMarkKey];
  bool written = false;
  desk.application.onWait = [&](double) {
    if (written) return;
    written = true;
    putState(write);
  };
  const int writesBefore = desk.files.writeCount;
  ASSERT_EQ(watchpane::waitAfterTick(*overlay, lastWait), std::nullopt);
  desk.application.onWait = nullptr;
  ASSERT_TRUE(written);

  const JsonObject now = fileState();
  EXPECT_EQ(now["mine"], 2) << "the controller's change is kept";
  if (!c.pausedAgain) {
    EXPECT_EQ(desk.files.writeCount, writesBefore);
    return;
  }
  EXPECT_EQ(desk.files.writeCount, writesBefore + 1);
  EXPECT_EQ(now["state"], "paused");
  EXPECT_EQ(now["paused_by"], "human_hold");
  EXPECT_TRUE(now["countdown_remaining"].is_null());
  EXPECT_EQ(now[watchpane::kHoldMarkKey], pause[watchpane::kHoldMarkKey]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BetweenTicksTest,
    ::testing::Values(
        BetweenTicksCase{"stale_active", {{"state", "active"}}, false, true},
        BetweenTicksCase{"stale_active_of_an_earlier_hold", {{"state", "active"}, {"paused_by", "controller"}}, false,
                         true},
        BetweenTicksCase{"the_controllers_own_pause", {{"state", "paused"}, {"paused_by", "agent"}}, false, true},
        BetweenTicksCase{"taken_back_with_the_mark", {{"state", "active"}, {"paused_by", "controller"}}, true, false},
        BetweenTicksCase{"done", {{"state", "done"}}, false, false},
        BetweenTicksCase{"waiting_for_the_person", {{"state", "active"}, {"waiting_user", true}}, false, false},
        BetweenTicksCase{"a_question", {{"state", "paused"}, {"ask", {{"id", "q1"}}}}, false, false},
        BetweenTicksCase{"the_pause_kept", {{"state", "paused"}, {"paused_by", "human_hold"}}, true, false}),
    [](const ::testing::TestParamInfo<BetweenTicksCase>& tp) { return std::string(tp.param.name); });

// SIGTERM during a hold's wait, with a stale write of the controller's beside it: the run ends
// on the next tick and nothing more is written.
TEST_F(HoldTest, AStopDuringTheWaitWritesNothingMore) {
  start();
  putState({{"state", "active"}, {"idle_settle_sec", 10.0}});
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  bool written = false;
  desk.application.onWait = [&](double) {
    if (written) return;
    written = true;
    putState({{"state", "active"}, {"mine", 2}});
    desk.processes.stopSent = true;
  };
  const int writesBefore = desk.files.writeCount;
  EXPECT_EQ(tick(), std::nullopt);
  desk.application.onWait = nullptr;
  ASSERT_TRUE(written);
  EXPECT_EQ(desk.files.writeCount, writesBefore);
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(desk.files.writeCount, writesBefore);
  EXPECT_EQ(fileState(), JsonObject({{"state", "active"}, {"mine", 2}}));
}

TEST_F(HoldTest, AFailedPauseOrResumeIsWrittenOnTheNextTick) {
  start();
  putState({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}});
  desk.files.failWrites = true;
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_EQ(fileState()["state"], "active");
  desk.files.failWrites = false;
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(fileState()["state"], "paused");
  EXPECT_EQ(fileState()["paused_by"], "human_hold");
  EXPECT_TRUE(overlay->hold.holding);

  // The resume too, failing for a while (beyond the moment a racing write has).
  for (int i = 0; i < 40 && fileState()["countdown_remaining"] != 1; ++i) ASSERT_EQ(tick(), std::nullopt);
  desk.files.failWrites = true;
  for (int i = 0; i < 40; ++i) ASSERT_EQ(tick(), std::nullopt);
  ASSERT_FALSE(overlay->hold.holding);
  ASSERT_EQ(fileState()["state"], "paused");
  desk.files.failWrites = false;
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(fileState()["state"], "active");
  EXPECT_EQ(fileState()["resumed_after_hold"], true);
}

TEST_F(HoldTest, StateOtherThanActiveTextDoesNotCancel) {
  start();
  putState({{"state", "active"}});
  touch();
  runFor(1.0);
  for (const JsonObject& change : {JsonObject{{"state", 1}}, JsonObject{{"state", "working"}}}) {
    JsonObject state = fileState();
    state.erase("paused_by");
    state.update(change);
    putState(state);
    ASSERT_EQ(tick(), std::nullopt);
    EXPECT_TRUE(overlay->hold.holding) << change.dump();
  }
}

TEST_F(HoldTest, HoldWhileFileIsMissingCreatesExactlyFiveKeys) {
  start();
  touch();
  const double now = desk.clock.wallTime();
  ASSERT_EQ(tick(), std::nullopt);
  const std::optional<std::string> bytes = desk.files.contents(kPath);
  ASSERT_TRUE(bytes);
  JsonObject state = fileState();
  std::vector<std::string> keys;
  for (const auto& item : state.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"state", "paused_by", "countdown_remaining", "auto_stop_at",
                                            watchpane::kHoldMarkKey}));
  EXPECT_DOUBLE_EQ(state[watchpane::kHoldMarkKey].get<double>(), now);
}

TEST_F(HoldTest, NoHumanInputKnownNeverStartsAHold) {
  start();
  putState({{"state", "active"}});
  for (int i = 0; i < 10; ++i) ASSERT_EQ(tick(), std::nullopt);
  EXPECT_FALSE(overlay->hold.holding);
  EXPECT_FALSE(holdPillShown());
  EXPECT_EQ(desk.files.writeCount, 0);
}

TEST_F(HoldTest, FailedWritesDoNotStopTheHold) {
  start();
  // The pause already stands in the file; later writes fail (a read-only folder, a full disk).
  putState({{"state", "paused"}, {"paused_by", "human_hold"}});
  desk.files.failWrites = true;
  touch();
  runFor(1.0);
  EXPECT_TRUE(overlay->hold.holding);
  EXPECT_EQ(overlay->hold.countdownShown, 5);
  EXPECT_EQ(holdBadge(), "5");
  EXPECT_GE(desk.files.writtenPaths.size(), 2u);  // the pause and figure 5 were attempted
  EXPECT_EQ(fileState(), JsonObject({{"state", "paused"}, {"paused_by", "human_hold"}}));
}

TEST(CountdownFigure, CeilingWithMarginAndFloor) {
  struct Case {
    double cd;
    double beyondSettle;
    int64_t figure;
  };
  const Case cases[] = {
      {5, 0, 5},       {5, 0.5, 5},          {5, 1.0, 4},  {5, 1.0 - 1e-12, 4},
      {5, 4.99, 1},    {5, 5.0, 1},          {2.5, 0, 3},  {2.5, 0.5, 2},
      {1, 0, 1},       {1e15, 0, 1000000000000000},
      {1e300, 0, 1000000000000000},           {5, std::nan(""), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(countdownFigure(c.cd, c.beyondSettle), c.figure) << c.cd << " " << c.beyondSettle;
  }
}

class HugeCountdownTest : public HoldTest, public ::testing::WithParamInterface<double> {};

TEST_P(HugeCountdownTest, IsCappedAndStaysInRange) {
  start();
  putState({{"hold_countdown_sec", GetParam()}});
  touch();
  const double now = desk.clock.wallTime();
  runFor(1.0);
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[1].state["countdown_remaining"], 1000000000000000);
  EXPECT_EQ(holdBadge(), "1000000000000000");
  EXPECT_DOUBLE_EQ(writes[0].state["auto_stop_at"].get<double>(), now + 1e15 + 10);
  EXPECT_TRUE(overlay->hold.holding);
}

INSTANTIATE_TEST_SUITE_P(Values, HugeCountdownTest,
                         ::testing::Values(9.3e18, 1e300, std::numeric_limits<double>::max()));

}  // namespace
}  // namespace coretest
