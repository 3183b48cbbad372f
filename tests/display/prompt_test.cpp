#include "watchpane/display/prompt.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display_fixture.h"
#include "watchpane/core/overlay_loop.h"
#include "watchpane/display/one_line.h"
#include "watchpane/display/person_button.h"
#include "watchpane/input/human_input_monitor.h"

namespace {

using common::JsonObject;
using platform::Color;
using platform::HandlerExit;
using platform::InputOrigin;
using platform::Point;
using platform::Rect;
using watchpane::display::PersonButton;
namespace display = watchpane::display;

constexpr int64_t kAgentPid = 4242;
constexpr const char* kStatePath = "/tmp/overlay-state.json";
constexpr const char* kRefusal = "Only your own click counts";

InputOrigin hardware() { return InputOrigin::person("test"); }
InputOrigin postedBy(int64_t pid) { return InputOrigin::software("test", pid); }
// What the desktop reports of the keys this program posts itself.
InputOrigin ourOwn() { return InputOrigin::software("posted by this program"); }

// Points inside the prompt's buttons and the close button (status view coordinates).
constexpr Point kOnFirst{100, 28};
constexpr Point kOnSecond{300, 28};
constexpr Point kOnClose{480, 19};

class PromptTest : public display_test::OverlayFixture {
 protected:
  void SetUp() override {
    OverlayFixture::SetUp();
    build();
    overlayState.statePath = kStatePath;
    desk.remoteRelays.relays[kAgentPid] = {"x0vncserver", "test"};
  }

  display::PromptState& prompt() { return overlay.prompt; }
  platform::Label& label() { return *overlay.prompt.promptLabel; }
  platform::Panel& statusPanel() { return *overlay.panels.statusPanel; }

  // A click on the status panel, fetched and dispatched as the loop's pump does.
  HandlerExit click(Point at, std::optional<InputOrigin> origin) {
    const double now = desk.clock.absoluteTime();
    desk.application.queueLeftMouseDown(now, statusPanel(), at, origin);
    auto event = desk.application.nextEventUntilDate(now + watchpane::kTickInterval);
    if (!event) return std::nullopt;
    return desk.application.sendEvent(*event);
  }

  const std::vector<std::string>& answers() const { return desk.output.unbufferedWrites; }

  static JsonObject ask(const std::string& json) { return JsonObject::parse(json); }
};

TEST_F(PromptTest, PreparedLabelIsOutsideEveryViewAndStartsEmpty) {
  ASSERT_TRUE(prompt().promptLabel);
  EXPECT_EQ(label().superview(), nullptr);
  EXPECT_EQ(label().stringValue(), "");
  EXPECT_EQ(label().style().font, platform::Font::systemFont(13.5, platform::FontWeight::Semibold));
  EXPECT_EQ(label().style().color, Color::white());
  EXPECT_EQ(label().style().alignment, platform::TextAlignment::Center);
  EXPECT_TRUE(label().style().truncatesTail);
  EXPECT_TRUE(prompt().currentAskId.empty());
  EXPECT_FALSE(prompt().biometricAsk);
  EXPECT_TRUE(prompt().promptButtons.empty());
  EXPECT_FALSE(prompt().closeButton);
}

TEST_F(PromptTest, QuestionWithTwoButtonsInAPromptPill) {
  display::showPrompt(overlay, ask(R"({"id":"a1","prompt":"Send the message?"})"), "a1");
  EXPECT_EQ(layoutPill(true, prompt().biometricAsk), (platform::Size{480, 96}));

  EXPECT_EQ(prompt().currentAskId, "a1");
  EXPECT_FALSE(prompt().biometricAsk);
  ASSERT_EQ(prompt().promptButtons.size(), 2u);
  const PersonButton& first = *prompt().promptButtons[0];
  const PersonButton& second = *prompt().promptButtons[1];
  EXPECT_EQ(first.title(), "Submit");
  EXPECT_EQ(first.answer(), "yes");
  EXPECT_TRUE(first.strong());
  EXPECT_EQ(first.frame(), (Rect{20, 12, 210, 32}));
  EXPECT_EQ(second.title(), "Cancel");
  EXPECT_EQ(second.answer(), "back");
  EXPECT_FALSE(second.strong());
  EXPECT_EQ(second.frame(), (Rect{250, 12, 210, 32}));

  EXPECT_EQ(label().stringValue(), "Send the message?");
  EXPECT_EQ(label().frame(), (Rect{16, 56, 448, 22}));
  // The label goes in after the buttons; the badge and step line are hidden, not removed.
  const auto& views = overlay.panels.statusView->subviews();
  ASSERT_EQ(views.size(), 5u);
  EXPECT_EQ(views[2], prompt().promptButtons[0]);
  EXPECT_EQ(views[3], prompt().promptButtons[1]);
  EXPECT_EQ(views[4], prompt().promptLabel);
  EXPECT_TRUE(overlay.panels.statusBadge->isHidden());
  EXPECT_TRUE(overlay.panels.stepLabel->isHidden());
  EXPECT_FALSE(statusPanel().clickThrough());
}

TEST_F(PromptTest, AskValuesNameTheButtonsButNotTheirAnswers) {
  struct Case {
    const char* json;
    const char* question;
    const char* yes;
    const char* back;
  } cases[] = {
      {R"({"yes":"Send","back":"Not now","prompt":"Q"})", "Q", "Send", "Not now"},
      {R"({"yes":5,"back":null,"prompt":["Q"],"mode":1})", "", "Submit", "Cancel"},
      {R"({"mode":"BIOMETRIC","yes":""})", "", "", "Cancel"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    display::showPrompt(overlay, ask(c.json), "id" + std::to_string(++n));
    ASSERT_EQ(prompt().promptButtons.size(), 2u);
    EXPECT_EQ(label().stringValue(), c.question);
    EXPECT_EQ(prompt().promptButtons[0]->title(), c.yes);
    EXPECT_EQ(prompt().promptButtons[0]->answer(), "yes");
    EXPECT_EQ(prompt().promptButtons[1]->title(), c.back);
    EXPECT_EQ(prompt().promptButtons[1]->answer(), "back");
  }
}

TEST_F(PromptTest, TheControllersTextsAreCutToOneLine) {
  std::string marks;
  for (int i = 0; i < 20000; ++i) marks += "\u0301";
  const std::string longText(100000, 'q');
  for (const char* mode : {"", "biometric"}) {
    SCOPED_TRACE(mode);
    JsonObject a{{"mode", mode}, {"prompt", longText}, {"yes", "Y" + marks}, {"back", longText}};
    display::showPrompt(overlay, a, std::string("long-") + mode);
    EXPECT_EQ(label().stringValue(), std::string(display::kOneLineCharacters, 'q'));
  }
  display::showPrompt(overlay, JsonObject{{"prompt", "e" + marks}, {"yes", "Y" + marks}, {"back", longText}}, "marks");
  EXPECT_EQ(label().stringValue(), "e" + marks.substr(0, 60));
  ASSERT_EQ(prompt().promptButtons.size(), 2u);
  EXPECT_EQ(prompt().promptButtons[0]->title(), "Y" + marks.substr(0, 60));
  EXPECT_EQ(prompt().promptButtons[1]->title(), std::string(display::kOneLineCharacters, 'q'));
}

TEST_F(PromptTest, BiometricAskShowsTextOnlyAndLetsClicksThrough) {
  display::showPrompt(overlay, ask(R"({"id":"b1","mode":"biometric"})"), "b1");
  EXPECT_EQ(layoutPill(true, prompt().biometricAsk), (platform::Size{480, 48}));
  EXPECT_TRUE(prompt().biometricAsk);
  EXPECT_TRUE(prompt().promptButtons.empty());
  EXPECT_EQ(label().stringValue(), "Touch ID required to continue");
  EXPECT_EQ(label().frame(), (Rect{16, 14, 448, 20}));
  EXPECT_EQ(label().superview(), overlay.panels.statusView.get());
  EXPECT_TRUE(overlay.panels.statusBadge->isHidden());
  EXPECT_TRUE(overlay.panels.stepLabel->isHidden());
  EXPECT_TRUE(statusPanel().clickThrough());
  EXPECT_EQ(click({100, 20}, hardware()), std::nullopt);
  EXPECT_TRUE(answers().empty());

  display::showPrompt(overlay, ask(R"({"id":"b2","mode":"biometric","prompt":"Confirm the payment"})"), "b2");
  EXPECT_EQ(label().stringValue(), "Confirm the payment");
}

TEST_F(PromptTest, AHardwareClickAnswersOnce) {
  display::showPrompt(overlay, ask(R"({"id":"a1","prompt":"Send the message?"})"), "a1");
  desk.clock.advance(3);
  EXPECT_EQ(click(kOnFirst, hardware()), std::nullopt);
  EXPECT_EQ(answers(), std::vector<std::string>{R"({"answer":"yes","ask":"a1","x":100,"y":28})" "\n"});
  EXPECT_EQ(process.personClick.lastPersonClickAt, desk.clock.absoluteTime());
  EXPECT_EQ(process.personClick.lastPersonClickPoint, kOnFirst);

  // More clicks on the same ask, on either button, answer nothing more.
  click(kOnFirst, hardware());
  click(kOnSecond, hardware());
  EXPECT_EQ(answers().size(), 1u);
  EXPECT_EQ(label().stringValue(), "Send the message?");
}

TEST_F(PromptTest, MarkedOrForeignClicksAreRefusedWithTheQuestionReplaced) {
  struct Case {
    const char* name;
    std::optional<InputOrigin> origin;
  } cases[] = {
      {"our own synthetic click", ourOwn()},
      {"another process's click", postedBy(991)},
      {"a click with no system event", std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "r" + std::to_string(++n);
    display::showPrompt(overlay, ask(R"({"prompt":"Send the message?"})"), id);
    click(kOnFirst, c.origin);
    EXPECT_EQ(label().stringValue(), kRefusal);
    EXPECT_TRUE(answers().empty());
    EXPECT_EQ(process.personClick.lastPersonClickAt, 0);
  }
  // An accepted click afterwards answers but does not bring the question back.
  click(kOnSecond, hardware());
  EXPECT_EQ(answers(), std::vector<std::string>{R"({"answer":"back","ask":"r3","x":300,"y":28})" "\n"});
  EXPECT_EQ(label().stringValue(), kRefusal);
}

TEST_F(PromptTest, ARemoteControlClickIsAccepted) {
  display::showPrompt(overlay, ask(R"({"prompt":"Send?","back":"Not now"})"), "a7");
  click(kOnSecond, postedBy(kAgentPid));
  EXPECT_EQ(answers(), std::vector<std::string>{R"({"answer":"back","ask":"a7","x":300,"y":28})" "\n"});
  EXPECT_EQ(label().stringValue(), "Send?");
}

TEST_F(PromptTest, ANewAskIdRebuildsThePromptInPlace) {
  display::showPrompt(overlay, ask(R"({"prompt":"First?"})"), "a1");
  const auto oldFirst = prompt().promptButtons[0];
  click(kOnFirst, postedBy(991));
  ASSERT_EQ(label().stringValue(), kRefusal);

  display::showPrompt(overlay, ask(R"({"prompt":"Second?","yes":"Go"})"), "a2");
  EXPECT_EQ(prompt().currentAskId, "a2");
  EXPECT_EQ(label().stringValue(), "Second?");
  EXPECT_EQ(oldFirst->superview(), nullptr);
  ASSERT_EQ(prompt().promptButtons.size(), 2u);
  EXPECT_NE(prompt().promptButtons[0], oldFirst);
  EXPECT_EQ(prompt().promptButtons[0]->title(), "Go");
  // Badge, step line, two buttons, one label: nothing left over from the first ask.
  EXPECT_EQ(overlay.panels.statusView->subviews().size(), 5u);

  // The new buttons answer for the new id.
  click(kOnFirst, hardware());
  EXPECT_EQ(answers(), std::vector<std::string>{R"({"answer":"yes","ask":"a2","x":100,"y":28})" "\n"});

  // A biometric ask replaces the buttons too.
  display::showPrompt(overlay, ask(R"({"mode":"biometric"})"), "a3");
  EXPECT_TRUE(prompt().promptButtons.empty());
  EXPECT_EQ(overlay.panels.statusView->subviews().size(), 3u);
  EXPECT_TRUE(statusPanel().clickThrough());
}

TEST_F(PromptTest, ClearingBringsBackTheStatusPill) {
  display::showPrompt(overlay, ask(R"({"prompt":"Send?"})"), "a1");
  display::clearPrompt(overlay);
  EXPECT_TRUE(prompt().currentAskId.empty());
  EXPECT_FALSE(prompt().biometricAsk);
  EXPECT_TRUE(prompt().promptButtons.empty());
  EXPECT_EQ(label().superview(), nullptr);
  const auto& views = overlay.panels.statusView->subviews();
  ASSERT_EQ(views.size(), 2u);
  EXPECT_FALSE(overlay.panels.statusBadge->isHidden());
  EXPECT_FALSE(overlay.panels.stepLabel->isHidden());
  EXPECT_TRUE(statusPanel().clickThrough());

  display::showPrompt(overlay, ask(R"({"mode":"biometric"})"), "b1");
  display::clearPrompt(overlay);
  EXPECT_FALSE(prompt().biometricAsk);
  EXPECT_EQ(label().superview(), nullptr);
}

TEST_F(PromptTest, CloseButtonSitsAtTheRightEndOfThePill) {
  const JsonObject state = ask(R"({"state":"paused"})");
  display::updateCloseButton(overlay, true, state);
  ASSERT_TRUE(prompt().closeButton);
  const PersonButton& close = *prompt().closeButton;
  EXPECT_EQ(close.title(), "Close");
  EXPECT_EQ(close.answer(), "close");
  EXPECT_TRUE(close.strong());
  EXPECT_EQ(close.frame(), (Rect{452, 6, 60, 26}));
  EXPECT_EQ(close.superview(), overlay.panels.statusView.get());
  EXPECT_FALSE(statusPanel().clickThrough());
  EXPECT_FALSE(close.refused);

  // Made once, then only moved with the pill's width.
  const auto same = prompt().closeButton;
  overlay.panels.statusView->setFrame({0, 0, 600, 38});
  display::updateCloseButton(overlay, true, state);
  EXPECT_EQ(prompt().closeButton, same);
  EXPECT_EQ(prompt().closeButton->frame(), (Rect{532, 6, 60, 26}));

  display::updateCloseButton(overlay, false, state);
  EXPECT_FALSE(prompt().closeButton);
  EXPECT_EQ(same->superview(), nullptr);
  EXPECT_TRUE(statusPanel().clickThrough());
}

TEST_F(PromptTest, HidingTheCloseButtonLeavesThePromptsMouseHandling) {
  display::updateCloseButton(overlay, true, common::emptyObject());
  display::showPrompt(overlay, ask(R"({"prompt":"Send?"})"), "a1");
  display::updateCloseButton(overlay, false, common::emptyObject());
  EXPECT_FALSE(prompt().closeButton);
  EXPECT_FALSE(statusPanel().clickThrough());
}

TEST_F(PromptTest, AnAcceptedCloseWritesTheTicksStateAndEndsTheRun) {
  display::updateCloseButton(overlay, true, ask(R"({"state":"paused","step":"old"})"));
  // Re-bound on the next tick: the press writes back that tick's state.
  display::updateCloseButton(overlay, true, ask(R"({"state":"paused","step":"typing","n":2})"));
  EXPECT_EQ(click(kOnClose, hardware()), HandlerExit{0});
  EXPECT_EQ(desk.files.contents(kStatePath),
            std::optional<std::string>(
                R"({"state":"done","step":"closed_by_person","n":2,"closed_by":"human_close"})"));
  EXPECT_TRUE(answers().empty());
}

TEST_F(PromptTest, ARefusedCloseDoesNothing) {
  const std::string before = overlay.panels.stepLabel->stringValue();
  display::updateCloseButton(overlay, true, ask(R"({"state":"paused"})"));
  for (const auto& origin : {std::optional<InputOrigin>(postedBy(991)), std::optional<InputOrigin>(ourOwn()),
                             std::optional<InputOrigin>()}) {
    EXPECT_EQ(click(kOnClose, origin), std::nullopt);
  }
  EXPECT_EQ(desk.files.writeCount, 0);
  EXPECT_FALSE(desk.files.contents(kStatePath));
  EXPECT_EQ(label().stringValue(), "");
  EXPECT_EQ(overlay.panels.stepLabel->stringValue(), before);
  EXPECT_TRUE(prompt().closeButton);
  EXPECT_FALSE(statusPanel().clickThrough());
}

// The display writes nothing itself: every accepted click goes back to whoever set the answers,
// refused ones nowhere, and Close hands back the state of the tick that showed it.
TEST_F(PromptTest, ThePromptHandsThePersonsAnswersBackToItsCaller) {
  std::vector<std::pair<std::string, std::string>> answered;
  std::vector<JsonObject> closed;
  overlay.answers.answered = [&](const std::string& askId, const std::string& answer) {
    answered.emplace_back(askId, answer);
  };
  overlay.answers.closed = [&](const JsonObject& state) -> HandlerExit {
    closed.push_back(state);
    return 7;
  };

  const JsonObject tickState = ask(R"({"state":"paused","step":"typing","n":2})");
  display::updateCloseButton(overlay, true, tickState);
  EXPECT_EQ(click(kOnClose, postedBy(991)), std::nullopt);
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(click(kOnClose, hardware()), HandlerExit{7});
  EXPECT_EQ(closed, std::vector<JsonObject>{tickState});
  display::updateCloseButton(overlay, false, tickState);

  display::showPrompt(overlay, ask(R"({"prompt":"Send?"})"), "a1");
  click(kOnSecond, hardware());
  click(kOnFirst, postedBy(991));
  click(kOnFirst, hardware());
  display::showPrompt(overlay, ask(R"({"prompt":"Again?"})"), "a2");
  click(kOnFirst, InputOrigin::remotePerson("Xvnc", "test"));
  const std::vector<std::pair<std::string, std::string>> expected = {{"a1", "back"}, {"a1", "yes"}, {"a2", "yes"}};
  EXPECT_EQ(answered, expected);

  EXPECT_TRUE(answers().empty());
  EXPECT_EQ(desk.files.writeCount, 0);
}

// With nobody to hand them to, accepted clicks end nothing and write nothing.
TEST_F(PromptTest, WithoutAnswerHandlersClicksEndNothing) {
  overlay.answers = {};
  display::updateCloseButton(overlay, true, ask(R"({"state":"paused"})"));
  EXPECT_EQ(click(kOnClose, hardware()), std::nullopt);
  display::updateCloseButton(overlay, false, ask(R"({"state":"paused"})"));
  display::showPrompt(overlay, ask(R"({"prompt":"Send?"})"), "a1");
  EXPECT_EQ(click(kOnFirst, hardware()), std::nullopt);
  EXPECT_EQ(process.personClick.lastPersonClickPoint, kOnFirst);
  EXPECT_TRUE(answers().empty());
  EXPECT_EQ(desk.files.writeCount, 0);
}

// The loop decides when to rebuild; these run whole ticks to show the prompt follows the ask id.
class PromptTicks : public PromptTest {
 protected:
  void writeState(const std::string& json) { desk.files.put(kStatePath, json); }
  watchpane::TickResult tick() {
    desk.clock.advance(0.1);
    return watchpane::runTick(overlayState);
  }
};

TEST_F(PromptTicks, AnUnchangedIdLeavesThePromptAlone) {
  writeState(R"({"state":"paused","ask":{"id":"a1","prompt":"Send the message?"}})");
  ASSERT_FALSE(tick().exitStatus);
  ASSERT_EQ(prompt().currentAskId, "a1");
  const auto first = prompt().promptButtons[0];
  click(kOnFirst, postedBy(991));
  ASSERT_EQ(label().stringValue(), kRefusal);

  writeState(R"({"state":"paused","ask":{"id":"a1","prompt":"Changed text","yes":"Send"}})");
  ASSERT_FALSE(tick().exitStatus);
  EXPECT_EQ(prompt().promptButtons[0], first);
  EXPECT_EQ(first->title(), "Submit");
  EXPECT_EQ(label().stringValue(), kRefusal);

  writeState(R"({"state":"paused","ask":{"id":"a2","prompt":"Changed text"}})");
  ASSERT_FALSE(tick().exitStatus);
  EXPECT_NE(prompt().promptButtons[0], first);
  EXPECT_EQ(label().stringValue(), "Changed text");

  // The ask goes while still paused: the pill comes back with its close button on the same tick.
  writeState(R"({"state":"paused","step":"waiting"})");
  ASSERT_FALSE(tick().exitStatus);
  EXPECT_TRUE(prompt().currentAskId.empty());
  EXPECT_FALSE(overlay.panels.stepLabel->isHidden());
  ASSERT_TRUE(prompt().closeButton);
  EXPECT_EQ(prompt().closeButton->frame(), (Rect{452, 6, 60, 26}));
  EXPECT_EQ(overlay.panels.stepLabel->frame().width, 406);
}

TEST_F(PromptTicks, TheCloseButtonWritesTheStateOfTheWaitingTick) {
  writeState(R"({"state":"paused","step":"first"})");
  ASSERT_FALSE(tick().exitStatus);
  writeState(R"({"state":"paused","step":"second","extra":true})");
  ASSERT_FALSE(tick().exitStatus);
  EXPECT_EQ(click(kOnClose, hardware()), HandlerExit{0});
  EXPECT_EQ(desk.files.contents(kStatePath),
            std::optional<std::string>(
                R"({"state":"done","step":"closed_by_person","extra":true,"closed_by":"human_close"})"));
}

}  // namespace
