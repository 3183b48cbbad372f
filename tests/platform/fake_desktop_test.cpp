// The in-memory desktop records what the programs' tests need to assert.
#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"

using namespace platform;
using namespace platform::fake;

TEST(FakePanels, RecordFrameShowingAndRequestsInOrder) {
  FakeDesktop d;
  auto a = d.application.createPanel("a", {0, 0, 100, 50});
  auto b = d.application.createPanel("b", {10, 10, 20, 20});
  EXPECT_TRUE(a->clickThrough()) << "a surface lets clicks through until told otherwise";
  a->setAlpha(0.5);
  a->showOnTop();
  EXPECT_TRUE(a->isShown());
  b->setFrame({5, 6, 7, 8});
  a->hide();
  EXPECT_EQ(b->frame(), (Rect{5, 6, 7, 8}));
  EXPECT_FALSE(a->isShown());
  EXPECT_EQ(a->alpha(), 0.5);
  std::vector<std::string> expected = {"createPanel 0 a (0,0,100,50)", "createPanel 1 b (10,10,20,20)",
                                       "panel0 setAlpha 0.5", "panel0 showOnTop", "panel1 setFrame (5,6,7,8)",
                                       "panel0 hide"};
  EXPECT_EQ(d.application.log, expected);
}

namespace {
class Ring : public View {
 public:
  using View::View;
  void drawRect(DrawContext& ctx, Rect) override {
    Path p = Path::roundedRect(bounds().insetBy(2, 2), 4, 4);
    p.setLineWidth(3.5);
    ctx.stroke(p, Color::calibrated(0, 0.5, 1, 0.25));
  }
};
}  // namespace

TEST(FakeDrawing, RecordsStrokesWithColourAndWidthAndTheTreeWithOrigins) {
  auto root = std::make_shared<View>(Rect{0, 0, 100, 100});
  root->setBoxFill(Color::black());
  auto ring = std::make_shared<Ring>(Rect{10, 20, 30, 40});
  root->addSubview(ring);
  auto own = drawnBy(*ring);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].kind, DrawOp::Kind::Stroke);
  EXPECT_EQ(own[0].path.lineWidth(), 3.5);
  EXPECT_EQ(own[0].color, Color::calibrated(0, 0.5, 1, 0.25));
  EXPECT_EQ(own[0].path.elements()[0].rect, (Rect{2, 2, 26, 36}));
  auto tree = drawnByTree(*root);
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].kind, DrawOp::Kind::Fill) << "the box's fill comes first";
  EXPECT_EQ(tree[1].origin, (Point{10, 20}));
  ring->setHidden(true);
  EXPECT_EQ(drawnByTree(*root).size(), 1u);
}

namespace {
class Clicky : public View {
 public:
  using View::View;
  HandlerExit mouseDown(const MouseEvent& e) override {
    seen.push_back(e);
    return exitWith;
  }
  bool takesClicks() const override { return true; }
  std::vector<MouseEvent> seen;
  HandlerExit exitWith;
};
}  // namespace

TEST(FakeApplication, ClicksReachTheDeepestViewOnlyWhilePumpingAndOnlyWhenThePanelTakesMouse) {
  FakeDesktop d;
  auto panel = d.application.createPanel("panel", {0, 0, 200, 100});
  auto content = std::make_shared<View>(Rect{0, 0, 200, 100});
  auto button = std::make_shared<Clicky>(Rect{20, 10, 50, 30});
  content->addSubview(button);
  panel->setContentView(content);
  panel->showOnTop();
  panel->setClickThrough(false);
  InputEvent cg;
  cg.type = eventtype::LeftMouseDown;
  cg.sourceUnixProcessId = 42;
  cg.sourceUserData = 7;
  double t0 = d.clock.absoluteTime();
  d.application.queueLeftMouseDown(t0 + 0.01, *panel, {30, 20}, cg);
  d.application.runUntilDate(t0 + 0.08);
  EXPECT_EQ(d.application.queuedEvents(), 1u) << "running the run loop leaves clicks queued";
  auto ev = d.application.nextEventUntilDate(d.clock.absoluteTime() + 0.08);
  ASSERT_TRUE(ev.has_value());
  button->exitWith = 0;
  EXPECT_EQ(d.application.sendEvent(*ev), HandlerExit(0));
  ASSERT_EQ(button->seen.size(), 1u);
  EXPECT_EQ(button->seen[0].cgEvent->sourceUnixProcessId, 42);
  EXPECT_EQ(button->seen[0].cgEvent->sourceUserData, 7);
  EXPECT_EQ(button->seen[0].locationInWindow, (Point{30, 20}));
  // Outside the button, or with the panel letting clicks through: nothing.
  AppEvent miss = *ev;
  miss.locationInWindow = {150, 80};
  EXPECT_EQ(d.application.sendEvent(miss), std::nullopt);
  panel->setClickThrough(true);
  EXPECT_EQ(d.application.sendEvent(*ev), std::nullopt);
  EXPECT_EQ(button->seen.size(), 1u);
}

TEST(FakeInput, InjectedEventsReachAnEnabledTapWithTheirFieldsDuringWaits) {
  FakeDesktop d;
  std::vector<std::pair<uint32_t, InputEvent>> got;
  uint64_t mask = uint64_t{1} << eventtype::MouseMoved;
  auto tap = d.input.tapCreate(TapLocation::Session, TapPlacement::HeadInsert, TapOptions::ListenOnly, mask,
                               [&](uint32_t type, const InputEvent& e) { got.emplace_back(type, e); });
  ASSERT_TRUE(tap);
  auto source = d.input.createRunLoopSource(*tap, 0);
  d.input.addRunLoopSource(*source, RunLoopMode::Common);
  d.input.tapEnable(*tap, true);
  InputEvent move;
  move.sourceUnixProcessId = 0;
  move.sourceUserData = 99;
  move.deltaX = 3;
  move.deltaY = -4;
  double t0 = d.clock.absoluteTime();
  d.input.scheduleEvent(t0 + 0.05, eventtype::MouseMoved, move);
  d.input.scheduleEvent(t0 + 0.06, eventtype::KeyDown, move);  // not in the mask
  d.application.runUntilDate(t0 + 0.1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, eventtype::MouseMoved);
  EXPECT_EQ(got[0].second.sourceUserData, 99);
  EXPECT_EQ(got[0].second.deltaY, -4);
  EXPECT_DOUBLE_EQ(d.clock.absoluteTime(), t0 + 0.1);
  d.input.tapAvailable = false;
  EXPECT_EQ(d.input.tapCreate(TapLocation::Session, TapPlacement::HeadInsert, TapOptions::ListenOnly, mask, {}), nullptr);
}

TEST(FakeAccessibility, AttributeReadsSucceedOrFailAsBuilt) {
  FakeDesktop d;
  auto app = d.accessibility.application(123);
  auto win = d.accessibility.newElement("window");
  FakeAccessibility::set(app, "AXWindows", std::vector<Element>{win});
  FakeAccessibility::set(win, "AXTitle", AXText{"Inbox"});
  FakeAccessibility::setError(win, "AXSize", AXError::CannotComplete);
  Element made = d.accessibility.createApplication(123);
  auto windows = d.accessibility.copyAttributeValue(made, "AXWindows");
  ASSERT_EQ(windows.error, AXError::Success);
  auto list = std::get<std::vector<Element>>(*windows.value);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(std::get<AXText>(*d.accessibility.copyAttributeValue(list[0], "AXTitle").value).utf8, "Inbox");
  auto failed = d.accessibility.copyAttributeValue(list[0], "AXSize");
  EXPECT_EQ(failed.error, AXError::CannotComplete);
  EXPECT_FALSE(failed.value.has_value());
  EXPECT_EQ(d.accessibility.copyAttributeValue(list[0], "AXRole").error, AXError::NoValue);
  EXPECT_EQ(d.accessibility.copyCount("AXTitle"), 1);
  EXPECT_EQ(d.accessibility.hash(list[0]), d.accessibility.hash(win));
  EXPECT_NE(d.accessibility.hash(win), d.accessibility.hash(app));
}

TEST(AXNumber, StringValueLikeTheDesktopsNumberFormatting) {
  EXPECT_EQ(AXNumber::boolean(true).stringValue(), "1");
  EXPECT_EQ(AXNumber::boolean(false).stringValue(), "0");
  EXPECT_EQ(AXNumber::fromInteger(-42).stringValue(), "-42");
  EXPECT_EQ(AXNumber::fromReal(0.5).stringValue(), "0.5");
  EXPECT_EQ(AXNumber::fromReal(3.0).stringValue(), "3");
  EXPECT_EQ(AXNumber::fromReal(0.1 + 0.2).stringValue(), "0.3");
  EXPECT_EQ(AXNumber::fromReal(1.0 / 3.0).stringValue(), "0.3333333333333333");
}

TEST(FakeSystem, FilesClockAndWorkspace) {
  FakeDesktop d;
  d.files.put("/s.json", "{}");
  d.clock.advance(10);
  EXPECT_TRUE(d.files.writeAtomically("/s.json", "{\"a\":1}"));
  EXPECT_EQ(d.files.contents("/s.json"), "{\"a\":1}");
  EXPECT_DOUBLE_EQ(*d.files.modificationDate("/s.json"), d.clock.wallTime());
  d.files.failWrites = true;
  EXPECT_FALSE(d.files.writeAtomically("/s.json", "x"));
  EXPECT_EQ(d.files.contents("/s.json"), "{\"a\":1}");
  EXPECT_DOUBLE_EQ(d.clock.wallTime() - d.clock.absoluteTime(), kWallOffset);
  d.workspace.running = {{7, "a.b", "A"}};
  d.workspace.onActivate = [&](const RunningApplication& app) { d.workspace.frontmost = app; };
  d.workspace.activateWithOptions(d.workspace.running[0], 0);
  EXPECT_EQ(d.workspace.frontmostApplication()->bundleIdentifier, "a.b");
}
