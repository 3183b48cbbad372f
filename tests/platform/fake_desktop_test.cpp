// The in-memory desktop records what the programs' tests need to assert.
#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"

using namespace platform;
using namespace platform::fake;

TEST(FakePanels, RecordFrameOrderAndSettingsInOrder) {
  FakeDesktop d;
  auto a = d.application.createPanel({0, 0, 100, 50}, kStyleMaskNonactivatingPanel, kBackingStoreBuffered, false);
  auto b = d.application.createPanel({10, 10, 20, 20}, kStyleMaskNonactivatingPanel, kBackingStoreBuffered, false);
  a->setLevel(25);
  a->orderFrontRegardless();
  b->setFrame({5, 6, 7, 8}, true);
  a->orderOut();
  EXPECT_EQ(b->frame(), (Rect{5, 6, 7, 8}));
  EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(a->level(), 25);
  std::vector<std::string> expected = {"createPanel 0 (0,0,100,50) style 128 backing 2", "createPanel 1 (10,10,20,20) style 128 backing 2",
                                       "panel0 setLevel 25", "panel0 orderFrontRegardless", "panel1 setFrame (5,6,7,8) display",
                                       "panel0 orderOut"};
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
  root->setWantsLayer(true);
  root->setLayerBackgroundColor(Color::black());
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
  EXPECT_EQ(tree[0].kind, DrawOp::Kind::Fill) << "the layer background comes first";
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
  bool acceptsFirstMouse(const MouseEvent*) const override { return true; }
  std::vector<MouseEvent> seen;
  HandlerExit exitWith;
};
}  // namespace

TEST(FakeApplication, ClicksReachTheDeepestViewOnlyWhilePumpingAndOnlyWhenThePanelTakesMouse) {
  FakeDesktop d;
  auto panel = d.application.createPanel({0, 0, 200, 100}, kStyleMaskNonactivatingPanel, kBackingStoreBuffered, false);
  auto content = std::make_shared<View>(Rect{0, 0, 200, 100});
  auto button = std::make_shared<Clicky>(Rect{20, 10, 50, 30});
  content->addSubview(button);
  panel->setContentView(content);
  panel->orderFrontRegardless();
  panel->setIgnoresMouseEvents(false);
  double t0 = d.clock.absoluteTime();
  d.application.queueLeftMouseDown(t0 + 0.01, *panel, {30, 20}, InputOrigin::software("test", 42));
  d.application.runUntilDate(t0 + 0.08);
  EXPECT_EQ(d.application.queuedEvents(), 1u) << "running the run loop leaves clicks queued";
  auto ev = d.application.nextEventUntilDate(d.clock.absoluteTime() + 0.08);
  ASSERT_TRUE(ev.has_value());
  button->exitWith = 0;
  EXPECT_EQ(d.application.sendEvent(*ev), HandlerExit(0));
  ASSERT_EQ(button->seen.size(), 1u);
  ASSERT_TRUE(button->seen[0].origin);
  EXPECT_EQ(button->seen[0].origin->provenance, Provenance::Software);
  EXPECT_EQ(button->seen[0].origin->sender, 42);
  EXPECT_EQ(button->seen[0].locationInWindow, (Point{30, 20}));
  // Outside the button, or with the panel letting clicks through: nothing.
  AppEvent miss = *ev;
  miss.locationInWindow = {150, 80};
  EXPECT_EQ(d.application.sendEvent(miss), std::nullopt);
  panel->setIgnoresMouseEvents(true);
  EXPECT_EQ(d.application.sendEvent(*ev), std::nullopt);
  EXPECT_EQ(button->seen.size(), 1u);
}

TEST(FakeInput, InjectedEventsReachTheWatchWithTheirOriginDuringWaits) {
  FakeDesktop d;
  std::vector<InputEvent> got;
  auto watch = d.input.watchInput({InputKind::PointerMoved}, [&](const InputEvent& e) { got.push_back(e); });
  ASSERT_TRUE(watch);
  InputEvent move;
  move.kind = InputKind::PointerMoved;
  move.origin = InputOrigin::software("test", 99);
  move.deltaX = 3;
  move.deltaY = -4;
  InputEvent key = move;
  key.kind = InputKind::KeyDown;  // not watched
  double t0 = d.clock.absoluteTime();
  d.input.scheduleEvent(t0 + 0.05, move);
  d.input.scheduleEvent(t0 + 0.06, key);
  d.application.runUntilDate(t0 + 0.1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, InputKind::PointerMoved);
  EXPECT_EQ(got[0].origin.sender, 99);
  EXPECT_EQ(got[0].deltaY, -4);
  EXPECT_DOUBLE_EQ(d.clock.absoluteTime(), t0 + 0.1);
  d.input.watchAvailable = false;
  EXPECT_EQ(d.input.watchInput({InputKind::PointerMoved}, [](const InputEvent&) {}), nullptr);
}

TEST(FakeAccessibility, AnswersAsBuiltAndCountsTheQuestions) {
  FakeDesktop d;
  auto app = d.accessibility.applicationNode(123);
  auto win = d.accessibility.newNode("window");
  app->windows = {win};
  win->title = "Inbox";
  Node made = d.accessibility.application(123);
  auto list = d.accessibility.windows(made);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(d.accessibility.title(list[0]), "Inbox");
  EXPECT_FALSE(d.accessibility.frame(list[0]).has_value());
  EXPECT_FALSE(d.accessibility.role(list[0]).has_value());
  EXPECT_EQ(d.accessibility.count("title"), 1);
  EXPECT_EQ(d.accessibility.hash(list[0]), d.accessibility.hash(win));
  EXPECT_NE(d.accessibility.hash(win), d.accessibility.hash(app));
  d.accessibility.available = Availability::NoService;
  EXPECT_EQ(d.accessibility.application(123), nullptr);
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
