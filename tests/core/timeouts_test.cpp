#include "overlay_fixture.h"

namespace coretest {
namespace {

class AutoStopTest : public OverlayFixture {};

TEST_F(AutoStopTest, PastDeadlineWritesTheStopKeepsOtherKeysAndExitsZero) {
  start();
  const double now = desk.clock.wallTime();
  putState({{"state", "active"}, {"auto_stop_at", now - 1}, {"step", "Reading"}, {"mine", "x"}, {"paused_by", "ctl"}});
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(desk.files.contents(kPath),
            common::writeJson({{"state", "timed_out_user_away"},
                               {"auto_stop_at", now - 1},
                               {"step", "heartbeat_or_user_timeout_stopped"},
                               {"mine", "x"},
                               {"paused_by", "ctl"}},
                              common::KeyOrder::AsStored));
}

TEST_F(AutoStopTest, DeadlineExactlyNowStops) {
  start();
  putState({{"auto_stop_at", desk.clock.wallTime()}});
  EXPECT_EQ(tick(), 0);
}

TEST_F(AutoStopTest, ExitsEvenWhenTheWriteFails) {
  start();
  putState({{"auto_stop_at", desk.clock.wallTime() - 5}});
  desk.files.failWrites = true;
  EXPECT_EQ(tick(), 0);
}

TEST_F(AutoStopTest, NoDeadlineNeverStops) {
  start();
  for (const common::JsonValue& value :
       {common::JsonValue(0), common::JsonValue(-5), common::JsonValue("1"), common::JsonValue(true),
        common::JsonValue(nullptr), common::JsonValue(desk.clock.wallTime() + 2)}) {
    putState({{"auto_stop_at", value}});
    EXPECT_EQ(tick(), std::nullopt) << value.dump();
  }
  EXPECT_EQ(desk.files.writeCount, 0);
}

TEST_F(AutoStopTest, NeverWhileHoldingAResumeReplacesThePastDeadline) {
  start();
  putState({{"state", "active"}});
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_TRUE(overlay->hold.holding);
  JsonObject state = fileState();
  state["auto_stop_at"] = desk.clock.wallTime() - 1;  // the controller's past deadline
  putState(state);
  for (int i = 0; i < 100 && overlay->hold.holding; ++i) ASSERT_EQ(tick(), std::nullopt);
  ASSERT_FALSE(overlay->hold.holding);
  EXPECT_EQ(fileState()["resumed_after_hold"], true);
  EXPECT_GT(fileState()["auto_stop_at"].get<double>(), desk.clock.wallTime());
  EXPECT_EQ(tick(), std::nullopt);
}

TEST_F(AutoStopTest, ADroppedHoldLeavesThePastDeadlineAndTheStopFollows) {
  start();
  putState({{"state", "active"}});
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  JsonObject state = fileState();
  state["auto_stop_at"] = desk.clock.wallTime() - 1;
  state["waiting_user"] = true;
  putState(state);
  EXPECT_EQ(tick(), std::nullopt);  // the hold is dropped on this tick, after the checks
  EXPECT_FALSE(overlay->hold.holding);
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(fileState()["state"], "timed_out_user_away");
}

class SilenceTest : public OverlayFixture {};

TEST_F(SilenceTest, LimitIsStrictlyGreaterThanMaxSilence) {
  start();
  putState({{"state", "active"}});
  const double written = desk.clock.wallTime();
  desk.files.setModificationDate(kPath, written);
  // Advance so that the next tick sees an age of exactly 15 s.
  desk.clock.advance(15);
  desk.files.setModificationDate(kPath, desk.clock.wallTime() - 15);
  EXPECT_EQ(tick(), std::nullopt);
  desk.files.setModificationDate(kPath, desk.clock.wallTime() - 15.001);
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(desk.files.writeCount, 0);
  EXPECT_TRUE(desk.output.unbufferedWrites.size() == 1u);  // only the readiness line
}

TEST_F(SilenceTest, DefaultLimitEndsTheRunAboutFifteenSecondsAfterTheLastWrite) {
  start();
  putState({{"state", "active"}});
  const double writtenAbs = desk.clock.absoluteTime();
  std::optional<int> status;
  while (!status && desk.clock.absoluteTime() < writtenAbs + 20) status = tick();
  EXPECT_EQ(status, 0);
  EXPECT_GT(desk.clock.absoluteTime() - writtenAbs, 15);
  EXPECT_LT(desk.clock.absoluteTime() - writtenAbs, 15 + 2 * watchpane::kTickInterval);
}

TEST_F(SilenceTest, SkippedWhileWaitingOrHolding) {
  start();
  putState({{"waiting_user", true}}, desk.clock.wallTime() - 60);
  EXPECT_EQ(tick(), std::nullopt);

  putState({{"state", "active"}});
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_TRUE(overlay->hold.holding);
  desk.files.setModificationDate(kPath, desk.clock.wallTime() - 60);
  EXPECT_EQ(tick(), std::nullopt);
}

TEST_F(SilenceTest, MissingFileOrFutureDateNeverTrips) {
  start();
  for (int i = 0; i < 10; ++i) {
    desk.clock.advance(10);
    EXPECT_EQ(tick(), std::nullopt);
  }
  putState({{"state", "active"}}, desk.clock.wallTime() + 3600);
  desk.clock.advance(100);
  EXPECT_EQ(tick(), std::nullopt);
}

TEST_F(SilenceTest, AFileGoneAfterItWasSeenIsSilentOnceGoneForLongerThanTheLimit) {
  start();
  putState({{"state", "active"}});
  ASSERT_EQ(tick(), std::nullopt);
  // Gone for 10 s, then back for a tick: the count starts again.
  desk.files.remove(kPath);
  const double goneAt = desk.clock.absoluteTime();
  while (desk.clock.absoluteTime() < goneAt + 10) ASSERT_EQ(tick(), std::nullopt);
  putState({{"state", "active"}});
  ASSERT_EQ(tick(), std::nullopt);

  desk.files.remove(kPath);
  const double goneAgainAt = desk.clock.absoluteTime();
  std::optional<int> status;
  while (!status && desk.clock.absoluteTime() < goneAgainAt + 20) status = tick();
  EXPECT_EQ(status, 0);
  EXPECT_GT(desk.clock.absoluteTime() - goneAgainAt, 15);
  EXPECT_LT(desk.clock.absoluteTime() - goneAgainAt, 15 + 2 * watchpane::kTickInterval);
  EXPECT_EQ(desk.files.contents(kPath), std::nullopt) << "nothing was written";
}

TEST_F(SilenceTest, ZeroOrNegativeLimitTripsOnFirstChance) {
  for (const char* value : {"0", "-1"}) {
    desk.processes.env["KOVA_OVERLAY_MAX_SILENCE_SEC"] = value;
    start();
    putState({{"state", "active"}});
    desk.clock.advance(0.001);
    EXPECT_EQ(tick(), 0) << value;
  }
}

TEST_F(SilenceTest, OwnHoldWritesCountAsFresh) {
  desk.processes.env["KOVA_OVERLAY_MAX_SILENCE_SEC"] = "3";
  start();
  putState({{"state", "active"}}, desk.clock.wallTime() - 2.5);
  touch();
  std::optional<int> status;
  for (int i = 0; i < 100 && !status && (i == 0 || overlay->hold.holding); ++i) status = tick();
  ASSERT_EQ(status, std::nullopt);
  ASSERT_FALSE(overlay->hold.holding);  // resumed 5.55 s later, written just now
  EXPECT_EQ(tick(), std::nullopt);
}

}  // namespace
}  // namespace coretest
