#include "overlay_fixture.h"
#include "watchpane/display/glow_view.h"
#include "watchpane/display/person_button.h"
#include "watchpane/display/step_line.h"

namespace coretest {
namespace {

using watchpane::TickWait;

class OverlayLoopTest : public OverlayFixture {
 protected:
  platform::InputOrigin hardwareClick() const { return platform::InputOrigin::person("test"); }
  void clickStatusPanel(platform::Point at) {
    desk.application.queueLeftMouseDown(desk.clock.absoluteTime() + 0.01, *overlay->display.panels.statusPanel, at,
                                        hardwareClick());
  }
};

TEST_F(OverlayLoopTest, DoneEndsTheRunWithinOneTickWithoutAWrite) {
  start();
  putState({{"state", "active"}});
  ASSERT_EQ(tick(), std::nullopt);
  putState({{"state", "done"}, {"auto_stop_at", 1}});
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(desk.files.writeCount, 0);
}

TEST_F(OverlayLoopTest, VanishedControllerEndsTheRunWithinOneTick) {
  desk.processes.alive = {4242};
  start("+4242");
  putState({{"state", "active"}});
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_EQ(tick(), std::nullopt);
  // Gone, or no longer ours to signal: the probe fails either way.
  desk.processes.alive.clear();
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(desk.files.writeCount, 0);
}

TEST_F(OverlayLoopTest, AStopRequestEndsTheRunAtTheNextTickWithoutAWrite) {
  start();
  EXPECT_TRUE(desk.processes.stopsDeferred);
  putState({{"state", "active"}});
  touch();  // a pause would be due on this tick
  desk.processes.stopSent = true;
  EXPECT_EQ(tick(), 0);
  EXPECT_EQ(desk.files.writeCount, 0);
  EXPECT_EQ(desk.output.unbufferedWrites.size(), 1u);  // the readiness line only
}

TEST_F(OverlayLoopTest, EveryTickWritesWhatTheReaderCouldNotTakeBefore) {
  start();
  putState({{"state", "active"}});
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(tick(), std::nullopt);
    EXPECT_EQ(desk.output.pendingWrites, i);
  }
}

TEST_F(OverlayLoopTest, PidBelowOneOrUnparsableHasNoLivenessCheck) {
  for (const char* pid : {"0", "-5", "abc", "", "99999999999"}) {
    start(pid);
    putState({{"state", "active"}});
    for (int i = 0; i < 3; ++i) ASSERT_EQ(tick(), std::nullopt) << pid;
  }
}

TEST_F(OverlayLoopTest, EveryTickAdvancesTheGlowAndOrdersItsPanelsFront) {
  start();
  putState({{"state", "active"}});
  auto& glowPanel = dynamic_cast<platform::fake::FakePanel&>(*overlay->display.panels.glowPanel);
  auto& statusPanel = dynamic_cast<platform::fake::FakePanel&>(*overlay->display.panels.statusPanel);
  const int glowFronts = glowPanel.showOnTopCount;
  const int statusFronts = statusPanel.showOnTopCount;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tick(), std::nullopt);
  EXPECT_NEAR(overlay->glowPhase, 0.78, 1e-12);
  EXPECT_NEAR(overlay->display.panels.glowView->phase, 0.78, 1e-12);
  EXPECT_FALSE(overlay->display.panels.glowView->paused);
  EXPECT_EQ(glowPanel.showOnTopCount, glowFronts + 3);
  EXPECT_EQ(statusPanel.showOnTopCount, statusFronts + 3);

  putState({{"state", "paused"}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_TRUE(overlay->display.panels.glowView->paused);
}

TEST_F(OverlayLoopTest, ATickReadsTheScreenOnceForAllItsPlacements) {
  start();
  auto& screen = *desk.application.screenList.front();
  // Active look with a pointer to place, then a hold with its pill to place.
  desk.files.put(process->markFilePath, "640,360");
  putState({{"state", "active"}});
  screen.frameReads = screen.visibleFrameReads = 0;
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(screen.frameReads, 1);
  EXPECT_EQ(screen.visibleFrameReads, 1);
  putState({{"simulated_touch_seq", 1}});
  screen.frameReads = screen.visibleFrameReads = 0;
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_TRUE(overlay->hold.holding);
  EXPECT_EQ(screen.frameReads, 1);
  EXPECT_EQ(screen.visibleFrameReads, 1);
}

TEST_F(OverlayLoopTest, MissingOrMalformedFileRunsWithTheActiveLook) {
  start();
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(lastWait, TickWait::RunLoop);
  desk.files.put(kPath, "[\"state\",\"done\"]");
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(overlay->display.panels.stepLabel->stringValue(),
            watchpane::display::composeStepLine(common::emptyObject(), false));
  EXPECT_EQ(desk.files.writeCount, 0);
}

TEST_F(OverlayLoopTest, WaitFollowsWhatCanBeClicked) {
  struct Case {
    const char* name;
    JsonObject state;
    TickWait wait;
    bool closeButton;
  };
  const Case cases[] = {
      {"active", {{"state", "active"}}, TickWait::RunLoop, false},
      {"paused without ask", {{"state", "paused"}}, TickWait::PumpEvents, true},
      {"prompt with buttons", {{"state", "paused"}, {"ask", {{"id", "q1"}}}}, TickWait::PumpEvents, false},
      {"biometric prompt", {{"state", "paused"}, {"ask", {{"id", "q2"}, {"mode", "biometric"}}}}, TickWait::RunLoop, false},
      {"ask while active", {{"state", "active"}, {"ask", {{"id", "q3"}}}}, TickWait::RunLoop, false},
  };
  start();
  for (const Case& c : cases) {
    putState(c.state);
    const int runs = desk.application.runUntilCount;
    const int pumps = desk.application.pumpCount;
    ASSERT_EQ(tick(), std::nullopt) << c.name;
    EXPECT_EQ(lastWait, c.wait) << c.name;
    EXPECT_EQ(desk.application.runUntilCount - runs, c.wait == TickWait::RunLoop ? 1 : 0) << c.name;
    EXPECT_EQ(desk.application.pumpCount > pumps, c.wait == TickWait::PumpEvents) << c.name;
    EXPECT_EQ(overlay->display.prompt.closeButton != nullptr, c.closeButton) << c.name;
  }
}

TEST_F(OverlayLoopTest, PromptFollowsTheAskIdUnderPausedOnly) {
  start();
  putState({{"state", "active"}, {"ask", {{"id", "q1"}, {"prompt", "Pay now?"}}}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(overlay->display.prompt.currentAskId, "");

  putState({{"state", "paused"}, {"ask", {{"id", "q1"}, {"prompt", "Pay now?"}}}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(overlay->display.prompt.currentAskId, "q1");
  ASSERT_EQ(overlay->display.prompt.promptButtons.size(), 2u);
  const auto firstButton = overlay->display.prompt.promptButtons[0];
  const std::string stepText = overlay->display.panels.stepLabel->stringValue();

  // Only the prompt text changes: the prompt is not rebuilt, the step line is left alone.
  putState({{"state", "paused"}, {"step", "Other"}, {"ask", {{"id", "q1"}, {"prompt", "Changed"}}}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(overlay->display.prompt.promptButtons[0], firstButton);
  EXPECT_EQ(overlay->display.prompt.promptLabel->stringValue(), "Pay now?");
  EXPECT_EQ(overlay->display.panels.stepLabel->stringValue(), stepText);

  // The ask removed while paused: the prompt goes, the step line comes back.
  JsonObject paused{{"state", "paused"}, {"step", "Other"}};
  putState(paused);
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(overlay->display.prompt.currentAskId, "");
  EXPECT_TRUE(overlay->display.prompt.promptButtons.empty());
  EXPECT_EQ(overlay->display.panels.stepLabel->stringValue(), watchpane::display::composeStepLine(paused, true));
}

TEST_F(OverlayLoopTest, CloseClickDuringTheWaitWritesDoneAndEndsTheRun) {
  start();
  putState({{"state", "paused"}, {"controller_key", 7}});
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_TRUE(overlay->display.prompt.closeButton);
  const platform::Rect close = overlay->display.prompt.closeButton->frame();
  clickStatusPanel({close.midX(), close.midY()});
  EXPECT_EQ(watchpane::runOverlayLoop(*overlay), 0);
  EXPECT_EQ(fileState(), JsonObject({{"state", "done"},
                                     {"controller_key", 7},
                                     {"closed_by", "human_close"},
                                     {"step", "closed_by_person"}}));
  EXPECT_EQ(desk.application.queuedEvents(), 0u);
}

TEST_F(OverlayLoopTest, PromptAnswerIsWrittenOnceFromTheClickPoint) {
  start();
  putState({{"state", "paused"}, {"ask", {{"id", "q7"}, {"prompt", "Send it?"}}}});
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_EQ(overlay->display.prompt.promptButtons.size(), 2u);
  const platform::Rect yes = overlay->display.prompt.promptButtons[0]->frame();
  clickStatusPanel({yes.x + 10.75, yes.y + 5.5});
  ASSERT_EQ(tick(), std::nullopt);
  clickStatusPanel({yes.x + 20, yes.y + 5});
  ASSERT_EQ(tick(), std::nullopt);
  ASSERT_EQ(desk.output.unbufferedWrites.size(), 2u);
  EXPECT_EQ(desk.output.unbufferedWrites[1],
            "{\"answer\":\"yes\",\"ask\":\"q7\",\"x\":" + std::to_string(static_cast<int>(yes.x + 10.75)) +
                ",\"y\":" + std::to_string(static_cast<int>(yes.y + 5.5)) + "}\n");
  EXPECT_EQ(desk.files.writeCount, 0);
}

TEST_F(OverlayLoopTest, PointerFollowsTheMarkFileOnlyWhileActive) {
  start();
  const std::string mark = process->markFilePath;
  desk.files.put(mark, "300,200");
  putState({{"state", "active"}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_TRUE(overlay->display.panels.pointerPanel->isShown());
  const platform::Rect placed = overlay->display.panels.pointerPanel->frame();

  putState({{"state", "paused"}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_FALSE(overlay->display.panels.pointerPanel->isShown());

  desk.files.remove(mark);
  putState({{"state", "active"}});
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_FALSE(overlay->display.panels.pointerPanel->isShown());  // nothing to place it at
  desk.files.put(mark, "300,200");
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_TRUE(overlay->display.panels.pointerPanel->isShown());
  EXPECT_EQ(overlay->display.panels.pointerPanel->frame(), placed);
}

}  // namespace
}  // namespace coretest
