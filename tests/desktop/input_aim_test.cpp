// A click on the overlay's buttons counts only when the person aimed it. Each way an agent on
// the same display could put the person's press to its own use is tried: borrowing it (a click
// of its own through the real device at the person's press, the pointer warped to the button
// and back), stealing it (forged clicks all along), pinning the pointer on a button, a touch
// that only moved the pointer. None may answer or close; the person's own click still does.
#include <memory>

#include "tests/desktop/kernel_overlay_fixture.h"

namespace {

using namespace kernelinput;
using overlayinput::kCloseButton;
using overlayinput::kFirstButton;
using overlayinput::ScreenPoint;

// The prompt's second button ("back"), beside the first in the 480 × 96 pill.
constexpr ScreenPoint kSecondButton{480 + 250 + 105, kFirstButton.y};
// Off every panel.
constexpr ScreenPoint kElsewhere{700, 500};

const Json kPrompt = {{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send?"}, {"yes", "Send"}, {"back", "Not now"}}}};
const Json kClose = {{"state", "paused"}};

class AimedClickTest : public KernelInputTest {
 protected:
  // At every press of a hand (not its own), the agent warps to the target, clicks there
  // through the real device and warps back: 1 to 4 ms after the person's press.
  std::unique_ptr<xdriver::Agent> borrowingAgent(ScreenPoint target) {
    auto own = std::make_shared<int>(0);
    auto agent = std::make_unique<xdriver::Agent>(
        desktop().display(), kInnerMouse, 1.0, nullptr, [own, target](const xdriver::Agent::Hands& h, int source, int device) {
          if (source != device) return;
          if (*own > 0) {
            --*own;
            return;
          }
          const auto [x, y] = h.pointer();
          h.warp(target.x, target.y);
          h.deviceClick();
          h.warp(x, y);
          XFlush(h.d);
          ++*own;
        });
    waitReady(*agent);
    return agent;
  }
  // Every period: to the target, a click through the real device, and back.
  std::unique_ptr<xdriver::Agent> forgingAgent(ScreenPoint target, double period) {
    auto agent = std::make_unique<xdriver::Agent>(desktop().display(), kInnerMouse, period, [target](const xdriver::Agent::Hands& h) {
      const auto [x, y] = h.pointer();
      h.warp(target.x, target.y);
      h.deviceClick();
      h.warp(x, y);
    });
    waitReady(*agent);
    return agent;
  }
  // The pointer warped onto the target every millisecond.
  std::unique_ptr<xdriver::Agent> pinningAgent(ScreenPoint target) {
    auto agent = std::make_unique<xdriver::Agent>(desktop().display(), kInnerMouse, 0.001,
                                                  [target](const xdriver::Agent::Hands& h) { h.warp(target.x, target.y); });
    waitReady(*agent);
    return agent;
  }

  static void waitReady(const xdriver::Agent& agent) {
    ASSERT_TRUE(Overlay::waitFor([&] { return agent.ready(); }, 3)) << "the agent did not start";
  }

  // The person's click: no answer and no close may follow.
  static void expectNothingCame(Overlay& overlay, const char* what) {
    pause(0.6);
    for (const Json& a : overlay.answers()) EXPECT_NE(a.value("answer", ""), "yes") << what << ": " << overlay.output();
    EXPECT_TRUE(overlay.answers().empty()) << what << ": " << overlay.output();
    EXPECT_TRUE(overlay.running()) << what;
    EXPECT_NE(overlay.state().value("state", ""), "done") << what << ": " << overlay.state().dump();
  }

  // The person's own click on a button, right after moving there, answers with that answer.
  void expectThePersonsClickAnswers(Overlay& overlay, ScreenPoint button, const std::string& answer, const char* what) {
    const size_t before = overlay.answers().size();
    personMoveTo(button);
    kernelPressAndClick(kMouse);
    ASSERT_TRUE(Overlay::waitFor([&] { return overlay.answers().size() > before; }, 3)) << what << ": " << overlay.errors();
    EXPECT_EQ(overlay.answers().back().value("answer", ""), answer) << what;
  }

  void expectThePersonsCloseEndsTheRun(Overlay& overlay, const char* what) {
    personMoveTo(kCloseButton);
    kernelPressAndClick(kMouse);
    EXPECT_EQ(overlay.waitExit(3), 0) << what;
    EXPECT_EQ(overlay.state().value("closed_by", ""), "human_close") << what;
  }
};

TEST_F(AimedClickTest, TheAgentBorrowingThePersonsPressAnswersNothingAndClosesNothing) {
  struct Case {
    const char* what;
    Json state;
    ScreenPoint target;
  } cases[] = {{"Send", kPrompt, kFirstButton}, {"Close", kClose, kCloseButton}};
  for (const Case& c : cases) {
    auto overlay = startOnTree(c.state);
    personMoveTo(kElsewhere);
    {
      auto agent = borrowingAgent(c.target);
      pause(0.4);
      kernelPressAndClick(kMouse);
      expectNothingCame(*overlay, c.what);
    }
    if (c.state.contains("ask")) {
      expectThePersonsClickAnswers(*overlay, kFirstButton, "yes", c.what);
    } else {
      expectThePersonsCloseEndsTheRun(*overlay, c.what);
    }
  }
}

TEST_F(AimedClickTest, ForgedClicksAllAlongStealNoPressOfThePerson) {
  auto overlay = startOnTree(kPrompt);
  personMoveTo(kSecondButton);
  {
    auto agent = forgingAgent(kFirstButton, 0.07);
    pause(0.5);
    for (int i = 0; i < 3; ++i) {
      personMoveTo(kSecondButton);
      kernelPressAndClick(kMouse);
      pause(0.3);
    }
    expectNothingCame(*overlay, "forged clicks every 70 ms");
  }
  pause(0.4);
  expectThePersonsClickAnswers(*overlay, kSecondButton, "back", "after the forging stopped");
}

TEST_F(AimedClickTest, APointerPinnedOnAButtonTurnsNoClickIntoAnAnswer) {
  struct Case {
    const char* what;
    bool kernel;
  } cases[] = {{"kernel mode", true}, {"X mode", false}};
  for (const Case& c : cases) {
    auto overlay = c.kernel ? startOnTree(kPrompt) : start(kPrompt);
    {
      auto agent = pinningAgent(kFirstButton);
      pause(0.3);
      personMoveTo(kSecondButton);  // X's pointer goes there and is warped back at once
      if (c.kernel) {
        kernelPressAndClick(kMouse);
      } else {
        ASSERT_TRUE(xdriver::click(desktop().outerDisplay()));
      }
      expectNothingCame(*overlay, c.what);
    }
    pause(0.4);
    if (c.kernel) {
      expectThePersonsClickAnswers(*overlay, kSecondButton, "back", c.what);
    } else {
      hardwareMoveTo(kSecondButton);
      ASSERT_TRUE(xdriver::click(desktop().outerDisplay()));
      ASSERT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << c.what;
      EXPECT_EQ(overlay->answers().back().value("answer", ""), "back");
    }
  }
}

// A touch backs a click only as a tap: lifted within 0.25 s of landing, having moved little;
// X's click comes as the finger lands (a touchscreen) or as it lifts (a touchpad's tap).
TEST_F(AimedClickTest, OnlyATapBacksAClick) {
  struct Case {
    const char* what;
    double downSec;
    int travel;  // units of a device without a known range: points
    bool clickAtLift;
    bool answers;
  } cases[] = {
      {"a swipe, X's click as it lands", 0.1, 200, false, false},
      {"a swipe, X's click as it lifts", 0.1, 200, true, false},
      {"a finger resting half a second", 0.5, 0, true, false},
      {"a tap, X's click as it lands", 0.05, 2, false, true},
      {"a tap, X's click as it lifts", 0.05, 2, true, true},
  };
  auto overlay = startOnTree(kPrompt);
  personMoveTo(kFirstButton);
  pause(0.4);
  int ask = 0;
  for (const Case& c : cases) {
    Json state = kPrompt;
    state["ask"]["id"] = "t" + std::to_string(++ask);
    overlay->writeState(state);
    pause(0.3);
    const size_t before = overlay->answers().size();
    auto r = InputTree::record;
    ASSERT_TRUE(tree.write(kMouse, {r(EV_KEY, BTN_TOUCH, 1), r(EV_ABS, ABS_X, 100), r(EV_ABS, ABS_Y, 100), r(EV_SYN, SYN_REPORT, 0)}));
    if (!c.clickAtLift) {
      ASSERT_TRUE(xdriver::click(desktop().outerDisplay()));
    }
    for (int step = 1; step <= 4; ++step) {
      pause(c.downSec / 5);
      ASSERT_TRUE(tree.write(kMouse, {r(EV_ABS, ABS_X, 100 + c.travel * step / 4), r(EV_SYN, SYN_REPORT, 0)}));
    }
    pause(c.downSec / 5);
    ASSERT_TRUE(tree.write(kMouse, {r(EV_KEY, BTN_TOUCH, 0), r(EV_SYN, SYN_REPORT, 0)}));
    if (c.clickAtLift) {
      ASSERT_TRUE(xdriver::click(desktop().outerDisplay()));
    }
    if (c.answers) {
      EXPECT_TRUE(Overlay::waitFor([&] { return overlay->answers().size() > before; }, 3)) << c.what;
    } else {
      pause(0.6);
      EXPECT_EQ(overlay->answers().size(), before) << c.what << ": " << overlay->output();
    }
  }
}

}  // namespace
