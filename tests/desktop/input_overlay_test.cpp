#include "tests/desktop/input_overlay_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::kCloseButton;
using overlayinput::kFirstButton;
using overlayinput::Overlay;
using overlayinput::OverlayInputTest;

void pause(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

TEST_F(OverlayInputTest, TheHardwaresMovePausesAndTheCountdownResumesTheSyntheticOneDoesNothing) {
  const Json initial = {{"state", "active"}, {"step", "Typing"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}};
  auto overlay = start(initial);
  synthetic({"mousemove_relative", "--", "40", "30"});
  pause(0.6);
  EXPECT_EQ(overlay->state(), initial) << "a synthetic move wrote to the state file";

  hardware({"mousemove_relative", "--", "40", "30"});
  ASSERT_TRUE(Overlay::waitFor([&] { return overlay->state().value("state", "") == "paused"; }, 3));
  Json paused = overlay->state();
  EXPECT_EQ(paused.value("paused_by", ""), "human_hold");
  ASSERT_TRUE(paused.contains("countdown_remaining"));
  EXPECT_TRUE(paused["countdown_remaining"].is_null());

  bool sawFigure = false;
  ASSERT_TRUE(Overlay::waitFor(
      [&] {
        Json s = overlay->state();
        sawFigure = sawFigure || s.value("countdown_remaining", Json()) == Json(1);
        return s.value("state", "") == "active";
      },
      5));
  Json resumed = overlay->state();
  EXPECT_TRUE(sawFigure);
  EXPECT_FALSE(resumed.contains("paused_by"));
  EXPECT_EQ(resumed.value("resumed_after_hold", false), true);
  EXPECT_EQ(resumed.value("countdown_remaining", Json()), Json(0));
}

class PromptClickTest : public OverlayInputTest {
 protected:
  std::unique_ptr<Overlay> startPrompt() {
    return start({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}});
  }
  void hardwareClickOnFirstButton() {
    hardwareMoveTo(kFirstButton);
    hardware({"click", "1"});
  }
};

TEST_F(PromptClickTest, TheHardwaresClickAnswersOnce) {
  auto overlay = startPrompt();
  hardwareClickOnFirstButton();
  ASSERT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3));
  hardware({"click", "1"});
  pause(0.6);
  auto answers = overlay->answers();
  ASSERT_EQ(answers.size(), 1u) << overlay->output();
  // The point in the prompt window, from its bottom left: the first button's centre.
  EXPECT_EQ(answers[0], (Json{{"answer", "yes"}, {"ask", "a1"}, {"x", 125}, {"y", 28}}));
  EXPECT_TRUE(overlay->running());
}

// Each refused input is followed by the hardware's click, which must then be the only answer.
TEST_F(PromptClickTest, SyntheticClicksScrollsAndRightClicksAnswerNothing) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"synthetic click",
       [this] {
         syntheticMoveTo(kFirstButton);
         synthetic({"click", "1"});
       }},
      {"right click",
       [this] {
         hardwareMoveTo(kFirstButton);
         hardware({"click", "3"});
       }},
      {"scroll",
       [this] {
         hardwareMoveTo(kFirstButton);
         hardware({"click", "4", "click", "5"});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto overlay = startPrompt();
    c.act();
    pause(0.4);
    EXPECT_TRUE(overlay->answers().empty()) << overlay->output();
    hardwareClickOnFirstButton();
    ASSERT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3));
    EXPECT_EQ(overlay->answers().size(), 1u);
    EXPECT_EQ(overlay->answers()[0].value("answer", ""), "yes");
  }
}

TEST_F(OverlayInputTest, OnlyTheHardwaresClickOnCloseEndsTheRun) {
  auto overlay = start({{"state", "paused"}, {"step", "Waiting"}});
  syntheticMoveTo(kCloseButton);
  synthetic({"click", "1"});
  pause(0.6);
  EXPECT_TRUE(overlay->running());
  EXPECT_EQ(overlay->state().value("state", ""), "paused");
  EXPECT_FALSE(overlay->state().contains("closed_by"));

  hardwareMoveTo(kCloseButton);
  hardware({"click", "1"});
  EXPECT_EQ(overlay->waitExit(3), 0) << overlay->errors();
  Json closed = overlay->state();
  EXPECT_EQ(closed.value("state", ""), "done");
  EXPECT_EQ(closed.value("closed_by", ""), "human_close");
  EXPECT_EQ(closed.value("step", ""), "closed_by_person");
  EXPECT_EQ(overlay->output().find('\n') + 1, overlay->output().size()) << "only the readiness line";
}

}  // namespace
