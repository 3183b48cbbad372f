#include "watchpane/display/person_button.h"

#include <optional>
#include <string>

#include "display_fixture.h"

namespace {

using platform::Color;
using platform::HandlerExit;
using platform::InputOrigin;
using platform::MouseEvent;
using platform::Path;
using platform::Point;
using platform::Rect;
using platform::fake::drawnBy;
using platform::fake::DrawOp;
using watchpane::display::PersonButton;

constexpr int64_t kAgentPid = 4242;
constexpr int64_t kForeignPid = 777;

class PersonButtonTest : public display_test::OverlayFixture {
 protected:
  void SetUp() override {
    OverlayFixture::SetUp();
    // A trusted remote-desktop relay runs as kAgentPid; kForeignPid is any other poster.
    desk.remoteRelays.relays[kAgentPid] = {"x11vnc", "test"};
    button->said = [this](const std::string& answer) -> HandlerExit {
      saidWith.push_back(answer);
      return saidResult;
    };
    button->refused = [this] { ++refusals; };
  }

  static InputOrigin person() { return InputOrigin::person("test"); }
  static InputOrigin sentBy(int64_t pid) { return InputOrigin::software("test", pid); }

  std::shared_ptr<PersonButton> button =
      std::make_shared<PersonButton>(process, "Send", "yes", true, Rect{20, 12, 210, 32});
  std::vector<std::string> saidWith;
  HandlerExit saidResult;
  int refusals = 0;
};

TEST_F(PersonButtonTest, OnlyThePersonsOwnClicksAreAccepted) {
  struct Case {
    const char* name;
    std::optional<InputOrigin> origin;
    bool accepted;
    bool mayAskAboutThePoster;  // only a named sender of synthetic input may be checked for a relay
  } cases[] = {
      {"a device of the machine", person(), true, false},
      {"a remote person through the display's own relay", InputOrigin::remotePerson("Xvnc", "test"), true, false},
      {"sent by a trusted relay", sentBy(kAgentPid), true, true},
      {"no input event behind it", std::nullopt, false, false},
      {"synthetic, sender not named (our own keys, an XTEST device)", InputOrigin::software("test"), false, false},
      {"sent by another process", sentBy(kForeignPid), false, true},
      {"nobody can tell", InputOrigin::unknown("test"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    saidWith.clear();
    refusals = 0;
    process.personClick = {};
    desk.clock.advance(1);
    process.remoteControl = {};
    desk.remoteRelays.asked.clear();

    EXPECT_EQ(button->mouseDown(MouseEvent{{33, 21}, c.origin}), std::nullopt);
    if (!c.mayAskAboutThePoster) {
      EXPECT_TRUE(desk.remoteRelays.asked.empty());
    }
    if (c.accepted) {
      EXPECT_EQ(saidWith, std::vector<std::string>{"yes"});
      EXPECT_EQ(refusals, 0);
      EXPECT_EQ(process.personClick.lastPersonClickPoint, (Point{33, 21}));
      EXPECT_EQ(process.personClick.lastPersonClickAt, desk.clock.absoluteTime());
    } else {
      EXPECT_TRUE(saidWith.empty());
      EXPECT_EQ(refusals, 1);
      EXPECT_EQ(process.personClick.lastPersonClickPoint, (Point{-1, -1}));
      EXPECT_EQ(process.personClick.lastPersonClickAt, 0);
    }
  }
}

TEST_F(PersonButtonTest, EachAcceptedClickRunsSaidOnceAndPassesOnItsExit) {
  saidResult = 0;
  EXPECT_EQ(button->mouseDown(MouseEvent{{1, 1}, person()}), HandlerExit{0});
  EXPECT_EQ(button->mouseDown(MouseEvent{{1, 1}, person()}), HandlerExit{0});
  EXPECT_EQ(saidWith.size(), 2u);
}

TEST_F(PersonButtonTest, WithoutActionsAClickChangesNothingButTheClickRecord) {
  PersonButton bare(process, "Close", "close", true, {0, 0, 60, 26});
  EXPECT_EQ(bare.mouseDown(MouseEvent{{5, 5}, sentBy(kForeignPid)}), std::nullopt);
  EXPECT_EQ(process.personClick.lastPersonClickAt, 0);
  EXPECT_EQ(bare.mouseDown(MouseEvent{{5, 5}, person()}), std::nullopt);
  EXPECT_EQ(process.personClick.lastPersonClickPoint, (Point{5, 5}));
}

// Another program moved the prompt under the person's pointer (or hid or restacked it): the
// person's click in that moment was aimed at what lay there before.
TEST_F(PersonButtonTest, AClickWithinTheAimTimeOfAChangeByAnotherProgramIsRefused) {
  auto panel = desk.application.createPanel("status", {0, 0, 480, 96});
  auto content = std::make_shared<platform::View>(Rect{0, 0, 480, 96});
  content->addSubview(button);
  panel->setContentView(content);
  auto& fake = static_cast<platform::fake::FakePanel&>(*panel);
  struct Case {
    double changedAgo;  // < 0: never changed
    bool accepted;
  } cases[] = {{-1, true}, {0, false}, {0.29, false}, {0.31, true}};
  for (const Case& c : cases) {
    saidWith.clear();
    refusals = 0;
    if (c.changedAgo >= 0) fake.changedByOthers(desk.clock.absoluteTime() - c.changedAgo);
    button->mouseDown(MouseEvent{{5, 5}, person()});
    EXPECT_EQ(saidWith.size(), c.accepted ? 1u : 0u) << c.changedAgo;
    EXPECT_EQ(refusals, c.accepted ? 0 : 1) << c.changedAgo;
    desk.clock.setAbsolute(desk.clock.absoluteTime() + 1);
  }
}

TEST_F(PersonButtonTest, TakesClicks) {
  EXPECT_TRUE(button->takesClicks());
  EXPECT_EQ(button->title(), "Send");
  EXPECT_EQ(button->answer(), "yes");
  EXPECT_TRUE(button->strong());
}

TEST_F(PersonButtonTest, DrawsItsStyle) {
  for (bool strong : {true, false}) {
    SCOPED_TRACE(strong ? "strong" : "plain");
    PersonButton b(process, "Cancel", "back", strong, {250, 12, 210, 32});
    const auto ops = drawnBy(b);
    ASSERT_EQ(ops.size(), 3u);
    const Path shape = Path::roundedRect({1, 1, 208, 30}, 8, 8);
    EXPECT_EQ(ops[0].kind, DrawOp::Kind::Fill);
    EXPECT_EQ(ops[0].path.elements(), shape.elements());
    EXPECT_EQ(ops[0].color, strong ? Color::systemOrange() : Color::calibratedWhite(1, 0.14));
    EXPECT_EQ(ops[1].kind, DrawOp::Kind::Stroke);
    EXPECT_EQ(ops[1].path.elements(), shape.elements());
    EXPECT_EQ(ops[1].path.lineWidth(), 1);
    EXPECT_EQ(ops[1].color, Color::white().withAlphaComponent(0.7));
    EXPECT_EQ(ops[2].kind, DrawOp::Kind::Text);
    EXPECT_EQ(ops[2].text, "Cancel");
    EXPECT_EQ(ops[2].rect, (Rect{4, 8, 202, 16}));
    EXPECT_EQ(ops[2].style.font, platform::Font::systemFont(12, platform::FontWeight::Semibold));
    EXPECT_EQ(ops[2].style.color, strong ? Color::black() : Color::white());
    EXPECT_EQ(ops[2].style.alignment, platform::TextAlignment::Center);
  }
}

}  // namespace
