#include <gtest/gtest.h>

#include "overlay_fixture.h"
#include "watchpane/input/human_input_monitor.h"
#include "watchpane/core/entry.h"

namespace coretest {
namespace {

using Args = std::vector<std::string>;

class UsageExitTest : public ::testing::TestWithParam<Args> {};

TEST_P(UsageExitTest, ExitsOneWithoutOutput) {
  platform::fake::FakeDesktop desk;
  desk.addStandardScreen();
  desk.files.put("/tmp/state.json", R"({"state":"active"})");
  EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), GetParam()), 1);
  EXPECT_TRUE(desk.output.unbufferedWrites.empty());
  EXPECT_EQ(desk.output.printed, "");
  EXPECT_TRUE(desk.application.panels.empty());
  EXPECT_EQ(desk.files.writeCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageExitTest,
    ::testing::Values(Args{}, Args{"watchpane"}, Args{"watchpane", "restore"},
                      Args{"watchpane", "overlay"}, Args{"watchpane", "overlay", "/tmp/state.json"},
                      Args{"watchpane", "bogus"}, Args{"watchpane", "bogus", "a", "b"},
                      Args{"watchpane", "Overlay", "/tmp/state.json", "0"},
                      Args{"watchpane", "overlay ", "/tmp/state.json", "0"},
                      Args{"watchpane", "SNAPSHOT", "a", "b"}, Args{"watchpane", "", "a", "b"},
                      // --version and --help only alone; doctor takes nothing but --json.
                      Args{"watchpane", "--version", "a"}, Args{"watchpane", "--help", "a", "b"},
                      Args{"watchpane", "-h"}, Args{"watchpane", "Doctor"}, Args{"watchpane", "doctor", "--JSON"},
                      Args{"watchpane", "doctor", "--json", "x"}, Args{"watchpane", "doctor", "a", "b"}));

TEST(OverlayEntry, NoScreenOrNoSignalOfThePersonsInputExitsZeroWithoutOutput) {
  for (const bool screen : {false, true}) {
    SCOPED_TRACE(screen ? "a screen, but neither a tap nor idle counters" : "no screen");
    platform::fake::FakeDesktop desk;
    if (screen) desk.addStandardScreen();
    desk.input.personInputSeen = !screen;
    desk.files.put("/tmp/s.json", R"({"state":"active"})");
    EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "overlay", "/tmp/s.json", "0"}), 0);
    EXPECT_TRUE(desk.output.unbufferedWrites.empty());
    EXPECT_EQ(desk.output.printed, "");
    EXPECT_TRUE(desk.application.panels.empty());
    EXPECT_EQ(desk.files.writeCount, 0);
    EXPECT_EQ(desk.application.activationPolicy, platform::ActivationPolicy::Accessory);
  }
}

TEST(OverlayEntry, RunsUntilDoneWithOneReadinessLine) {
  platform::fake::FakeDesktop desk;
  desk.addStandardScreen();
  desk.files.put("/tmp/s.json", R"({"state":"done"})");
  // Extra arguments after the pid are ignored.
  EXPECT_EQ(watchpane::watchpaneMain(desk.platform(), {"watchpane", "overlay", "/tmp/s.json", "0", "x"}), 0);
  ASSERT_EQ(desk.output.unbufferedWrites.size(), 1u);
  EXPECT_EQ(desk.output.unbufferedWrites[0], "{\"overlay_ready\":\"visible\"}\n");
  EXPECT_EQ(desk.output.unbufferedWrites[0].size(), 28u);
  EXPECT_EQ(desk.files.writeCount, 0);
}

class StartupTest : public OverlayFixture {};

TEST_F(StartupTest, SetsUpTheOverlayInOrder) {
  desk.processes.env["KOVA_OVERLAY_MAX_SILENCE_SEC"] = "1e2";
  process = std::make_unique<watchpane::ProcessState>(
      desk.platform(), std::vector<std::string>{"watchpane", "overlay", kPath, "+4242"});
  const double processStart = desk.clock.absoluteTime();
  EXPECT_EQ(process->monitor.monitorStartedAt, processStart);
  EXPECT_EQ(process->markFilePath, "/home/person/Library/Caches/KOVA/ui_action/last_mark");
  EXPECT_EQ(process->personClick.lastPersonClickPoint, (platform::Point{-1, -1}));

  desk.clock.advance(3);
  overlay = std::make_unique<watchpane::OverlayState>(*process);
  ASSERT_EQ(watchpane::startOverlay(*overlay), std::nullopt);

  EXPECT_EQ(overlay->statePath, kPath);
  EXPECT_EQ(overlay->controllerPid, 4242);
  EXPECT_DOUBLE_EQ(overlay->maxSilenceSec, 100);
  EXPECT_FALSE(overlay->display.testInvisible);
  EXPECT_EQ(overlay->display.overlayScreen, desk.application.screenList.front());
  EXPECT_EQ(desk.application.activationPolicy, platform::ActivationPolicy::Accessory);
  EXPECT_TRUE(desk.application.launched);
  // The grace period starts when the tap is armed, not when the process started.
  EXPECT_EQ(process->monitor.monitorStartedAt, processStart + 3);
  EXPECT_TRUE(process->monitor.tapInstalled);
  EXPECT_TRUE(overlay->display.prompt.promptLabel);
  EXPECT_EQ(overlay->hold.countdownShown, -99);
  EXPECT_EQ(overlay->glowPhase, 0);
  EXPECT_EQ(desk.application.panels.size(), 4u);
  ASSERT_EQ(desk.output.unbufferedWrites.size(), 1u);
  EXPECT_EQ(desk.output.unbufferedWrites[0], "{\"overlay_ready\":\"visible\"}\n");
}

// The readiness line comes once the input monitor's start-up grace is over: the person's first
// key, pressed as the controller reads the line, pauses the agent.
TEST_F(StartupTest, TheFirstTouchAfterTheReadinessLineCounts) {
  process = std::make_unique<watchpane::ProcessState>(desk.platform(),
                                                      std::vector<std::string>{"watchpane", "overlay", kPath, "0"});
  overlay = std::make_unique<watchpane::OverlayState>(*process);
  ASSERT_EQ(watchpane::startOverlay(*overlay), std::nullopt);
  ASSERT_EQ(desk.output.unbufferedWrites.size(), 1u);
  // Nothing after the line moves the clock before startOverlay returns.
  EXPECT_GE(desk.clock.absoluteTime(), process->monitor.monitorStartedAt + watchpane::input::kStartupGraceSec);

  platform::InputEvent key;
  key.kind = platform::InputKind::KeyDown;
  key.origin = platform::InputOrigin::person("a key of the machine's keyboard");
  desk.input.scheduleEvent(desk.clock.absoluteTime() + 0.001, key);
  putState(JsonObject{{"state", "active"}});
  ASSERT_EQ(tick(), std::nullopt);  // the key arrives in this tick's wait
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_TRUE(overlay->hold.holding);
  EXPECT_EQ(common::stringMember(fileState(), "state"), "paused");
}

// A window manager that keeps its frames over the overlay: it cannot be seen, so it does not
// say "visible"; it goes on all the same and puts its panels back every tick.
TEST_F(StartupTest, PanelsThatCannotBeKeptOnTopGiveNoReadinessLine) {
  desk.application.onWait = [&](double) {
    for (auto& panel : desk.application.panels) panel->covered = true;
  };
  process = std::make_unique<watchpane::ProcessState>(desk.platform(),
                                                      std::vector<std::string>{"watchpane", "overlay", kPath, "0"});
  overlay = std::make_unique<watchpane::OverlayState>(*process);
  ASSERT_EQ(watchpane::startOverlay(*overlay), std::nullopt);
  EXPECT_TRUE(desk.output.unbufferedWrites.empty());
  EXPECT_GT(desk.application.panels[1]->showOnTopCount, 1) << "put back before giving up";
  putState(JsonObject{{"state", "active"}});
  const int fronts = desk.application.panels[1]->showOnTopCount;
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(desk.application.panels[1]->showOnTopCount, fronts + 1);
  EXPECT_TRUE(desk.output.unbufferedWrites.empty());
}

TEST_F(StartupTest, InvisibleTestModeOnlyForExactlyOne) {
  struct Case {
    const char* value;
    const char* line;
    double alpha;
  };
  for (const Case& c : {Case{"1", "{\"overlay_ready\":\"fixture\"}\n", 0},
                        Case{"true", "{\"overlay_ready\":\"visible\"}\n", 1}}) {
    platform::fake::FakeDesktop d;
    d.addStandardScreen();
    d.processes.env["KOVA_OVERLAY_TEST_INVISIBLE"] = c.value;
    watchpane::ProcessState p(d.platform(), {"watchpane", "overlay", kPath, "0"});
    watchpane::OverlayState o(p);
    ASSERT_EQ(watchpane::startOverlay(o), std::nullopt);
    ASSERT_EQ(d.output.unbufferedWrites.size(), 1u) << c.value;
    EXPECT_EQ(d.output.unbufferedWrites[0], c.line);
    EXPECT_EQ(o.display.panels.glowPanel->alpha(), c.alpha);
    EXPECT_EQ(o.display.panels.statusPanel->alpha(), c.alpha);
  }
}

TEST(Readiness, BothPanelsVisibleAndNotTransparent) {
  platform::fake::FakeDesktop desk;
  auto glow = desk.application.createPanel("panel", {0, 0, 10, 10});
  auto status = desk.application.createPanel("panel", {0, 0, 10, 10});
  const auto line = [&](bool invisible) { return watchpane::readinessLine(glow.get(), status.get(), invisible); };

  EXPECT_EQ(line(false), std::nullopt);  // neither ordered in
  glow->showOnTop();
  EXPECT_EQ(line(false), std::nullopt);  // status not ordered in
  status->showOnTop();
  EXPECT_EQ(line(false), watchpane::kReadyVisibleLine);
  status->setAlpha(0);
  EXPECT_EQ(line(false), std::nullopt);
  EXPECT_EQ(line(true), watchpane::kReadyFixtureLine);
  glow->hide();
  EXPECT_EQ(line(true), std::nullopt);
  EXPECT_EQ(watchpane::readinessLine(nullptr, status.get(), true), std::nullopt);
  EXPECT_EQ(watchpane::kReadyVisibleLine.size(), 28u);
  EXPECT_EQ(watchpane::kReadyFixtureLine.size(), 28u);
}

}  // namespace
}  // namespace coretest
