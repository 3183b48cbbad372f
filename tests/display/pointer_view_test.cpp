#include "watchpane/display/pointer_view.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display_fixture.h"

namespace {

using display_test::OverlayFixture;
using platform::Color;
using platform::Path;
using platform::Point;
using platform::Rect;
using platform::fake::drawnBy;
using platform::fake::DrawOp;
namespace display = watchpane::display;

constexpr Color kAccent = Color::calibrated(0, 0.62, 0.66, 1);

TEST(PointerView, DrawsTheArrowBadgeAndLetter) {
  display::PointerView view({0, 0, 70, 70}, kAccent);
  const auto ops = drawnBy(view);
  ASSERT_EQ(ops.size(), 5u);
  const double t = 48;

  Path arrow;
  arrow.moveTo({22, t});
  for (Point p : {Point{22, t - 22}, Point{27.5, t - 17}, Point{31.5, t - 25.5}, Point{35, t - 24},
                  Point{31, t - 15.5}, Point{38, t - 15.5}}) {
    arrow.lineTo(p);
  }
  arrow.closePath();
  EXPECT_EQ(ops[0].kind, DrawOp::Kind::Fill);
  EXPECT_EQ(ops[0].path.elements(), arrow.elements());
  EXPECT_EQ(ops[0].color, kAccent);
  EXPECT_EQ(ops[1].kind, DrawOp::Kind::Stroke);
  EXPECT_EQ(ops[1].path.elements(), arrow.elements());
  EXPECT_EQ(ops[1].path.lineWidth(), 1.4);
  EXPECT_EQ(ops[1].color, Color::white());

  EXPECT_EQ(ops[2].kind, DrawOp::Kind::Fill);
  EXPECT_EQ(ops[2].path, Path::ovalInRect({34, 12, 18, 18}));
  EXPECT_EQ(ops[2].color, Color::white());
  EXPECT_EQ(ops[3].kind, DrawOp::Kind::Fill);
  EXPECT_EQ(ops[3].path, Path::ovalInRect({35.6, 13.6, 14.8, 14.8}));
  EXPECT_EQ(ops[3].color, kAccent);

  EXPECT_EQ(ops[4].kind, DrawOp::Kind::Text);
  EXPECT_EQ(ops[4].text, "K");
  EXPECT_EQ(ops[4].rect, (Rect{34, 14.2, 18, 13}));
  EXPECT_EQ(ops[4].style.font, platform::Font::systemFont(10.5, platform::FontWeight::Heavy));
  EXPECT_EQ(ops[4].style.color, Color::white());
  EXPECT_EQ(ops[4].style.alignment, platform::TextAlignment::Center);
}

TEST(PointerView, TipFollowsTheTopOfATallerView) {
  display::PointerView view({0, 0, 70, 100}, kAccent);
  const auto ops = drawnBy(view);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops[0].path.elements().front().point, (Point{22, 78}));
}

TEST(ParseMarkFile, AcceptsOnlyTwoWholeNumbers) {
  struct Case {
    const char* text;
    std::optional<Point> expected;
  } cases[] = {
      {"640,360", Point{640, 360}},
      {"640.5,-12.25", Point{640.5, -12.25}},
      {"+640,3.6e2", Point{640, 360}},
      {"x,640,360", Point{640, 360}},
      {",640,,360,", Point{640, 360}},
      {"640, 360", std::nullopt},
      {" 640,360", std::nullopt},
      {"640,360\n", std::nullopt},
      {"640,360,1", std::nullopt},
      {"640", std::nullopt},
      {"", std::nullopt},
      {",,,", std::nullopt},
      {"640,360px", std::nullopt},
      {"640,--360", std::nullopt},
      // Not a place on any screen: never a number here.
      {"inf,360", std::nullopt},
      {"640,nan", std::nullopt},
      {"640,-infinity", std::nullopt},
      {"1e400,360", std::nullopt},
      {"-0x1p2000,360", std::nullopt},
      {"inf,640,360", Point{640, 360}},
      // Too small for a double: 0, as any floating-point conversion reads it.
      {"1e-400,360", Point{0, 360}},
      {"640,-2e-324", Point{640, 0}},
      {"0x1p-1100,5e-324", Point{0, 5e-324}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
    EXPECT_EQ(display::parseMarkFile(c.text), c.expected);
  }
}

class PlacePointer : public OverlayFixture {
 protected:
  void SetUp() override {
    OverlayFixture::SetUp();
    build();
  }
  platform::Panel& pointer() { return *overlay.panels.pointerPanel; }
  void writeMark(const std::string& text) { desk.files.put(process.markFilePath, text); }
  // The tip's screen point, origin at the screen's top left.
  Point tipFromTopLeft() {
    const Rect f = pointer().frame();
    return {f.x + 22, 900 - (f.y + 70 - 22)};
  }
};

TEST_F(PlacePointer, PutsTheArrowTipOnTheMarkedPoint) {
  EXPECT_EQ(process.markFilePath, "/home/person/Library/Caches/KOVA/ui_action/last_mark");
  writeMark("640,360");
  display::placePointer(overlay, screen->frame());
  EXPECT_EQ(pointer().frame(), (Rect{618, 492, 70, 70}));
  EXPECT_EQ(tipFromTopLeft(), (Point{640, 360}));
  EXPECT_TRUE(pointer().isShown());
}

// A screen that no longer starts at the desktop's origin (another monitor became primary, or
// the monitor moved): the file still counts from this screen's top left.
TEST_F(PlacePointer, CountsFromTheTopLeftOfTheOverlaysScreenWhereverItLies) {
  writeMark("640,360");
  for (Rect frame : {Rect{-1440, 0, 1440, 900}, Rect{300, -200, 1280, 800}, Rect{1440, 124, 1440, 900}}) {
    display::placePointer(overlay, frame);
    const Rect f = pointer().frame();
    EXPECT_EQ((Point{f.x + 22, frame.maxY() - (f.y + 70 - 22)}), (Point{frame.x + 640, 360}));
  }
}

TEST_F(PlacePointer, UnusableFilesLeaveTheMarkerWhereItWas) {
  writeMark("100,200");
  display::placePointer(overlay, screen->frame());
  const Rect placed = pointer().frame();

  // The last: a mark padded past the size a mark can have (well-formed, and parsable if read whole).
  for (const std::string& text : {std::string("640, 360"), std::string("640,360\n"), std::string("640,360,1"),
                                  std::string("inf,360"), std::string("640,360\xff"), std::string("\xed\xa0\x80,640,360"),
                                  "640,360," + std::string(4096, ',')}) {
    SCOPED_TRACE(text.substr(0, 20));
    writeMark(text);
    display::placePointer(overlay, screen->frame());
    EXPECT_EQ(pointer().frame(), placed);
    EXPECT_TRUE(pointer().isShown());
  }
  desk.files.remove(process.markFilePath);
  display::placePointer(overlay, screen->frame());
  EXPECT_EQ(pointer().frame(), placed);
  EXPECT_TRUE(pointer().isShown());

  writeMark(",640,,360,");
  display::placePointer(overlay, screen->frame());
  EXPECT_EQ(tipFromTopLeft(), (Point{640, 360}));
}

TEST_F(PlacePointer, AMarkIsReadUpToFourKilobytes) {
  std::string mark = "640,360,";
  writeMark(mark + std::string(4096 - mark.size(), ','));
  display::placePointer(overlay, screen->frame());
  EXPECT_EQ(tipFromTopLeft(), (Point{640, 360}));
  writeMark("10,20," + std::string(4096 - 5, ','));
  display::placePointer(overlay, screen->frame());
  EXPECT_EQ(tipFromTopLeft(), (Point{640, 360})) << "a file of 4097 bytes is no mark";
}

// Ticks come every 80 ms; an unchanged file is opened about once a second, and every change is
// followed: by the next tick when the stamp shows it, within a second when it cannot.
TEST_F(PlacePointer, FollowsEveryChangeOfTheMarkWithoutOpeningAnUnchangedFile) {
  const std::string& path = process.markFilePath;
  auto tick = [&] {
    desk.clock.advance(0.08);
    display::placePointer(overlay, screen->frame());
  };
  writeMark("10,20");
  tick();
  const int reads = desk.files.reads;
  for (int i = 0; i < 11; ++i) tick();  // 0.88 s
  EXPECT_EQ(desk.files.reads, reads) << "an unchanged file is not opened again within a second";
  EXPECT_EQ(tipFromTopLeft(), (Point{10, 20}));

  struct Change {
    const char* what;
    std::function<void()> make;
    Point expected;
    int ticksAtMost;  // until the marker shows it
  };
  const std::vector<Change> changes = {
      {"replaced (a rename), same length", [&] { desk.files.put(path, "30,40", desk.files.modificationDate(path)); },
       {30, 40}, 1},
      {"in place, another length", [&] { desk.files.overwriteInPlace(path, "300,40"); }, {300, 40}, 1},
      {"in place, same length, touched", [&] {
         desk.files.overwriteInPlace(path, "300,50");
         desk.files.setModificationDate(path, desk.clock.wallTime());
       }, {300, 50}, 1},
      // Two writes within one step of the file system's clock: the stamp cannot tell.
      {"in place, same length, same stamp", [&] { desk.files.overwriteInPlace(path, "310,60"); }, {310, 60}, 13},
      {"removed, then back", [&] {
         desk.files.remove(path);
         tick();
         writeMark("70,80");
       }, {70, 80}, 1},
  };
  for (const Change& c : changes) {
    c.make();
    int ticks = 0;
    while (tipFromTopLeft() != c.expected && ticks < 20) {
      tick();
      ++ticks;
    }
    EXPECT_EQ(tipFromTopLeft(), c.expected) << c.what;
    EXPECT_LE(ticks, c.ticksAtMost) << c.what;
  }
}

TEST_F(PlacePointer, AMissingFileNeverShowsTheMarker) {
  display::placePointer(overlay, screen->frame());
  EXPECT_FALSE(pointer().isShown());
  EXPECT_EQ(pointer().frame(), (Rect{0, 0, 70, 70}));
}

TEST_F(PlacePointer, UsesTheScreenHeightOfTheTick) {
  screen->set({0, 0, 2560, 1600}, {0, 0, 2560, 1575});
  writeMark("10,20");
  display::placePointer(overlay, screen->frame());
  EXPECT_EQ(pointer().frame(), (Rect{-12, 1532, 70, 70}));
}

}  // namespace
