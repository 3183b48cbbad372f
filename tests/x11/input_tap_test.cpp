#include <cmath>
#include <string>
#include <vector>

#include "tests/x11/input_desktop.h"

namespace {

using K = platform::InputKind;
using platform::Provenance;
using inputtest::InputDesktopTest;

struct Seen {
  K type;
  platform::InputEvent event;
};

// The person's kinds of input, as the overlay asks for them.
constexpr platform::InputKinds kHumanMask = {K::PointerMoved, K::LeftDragged, K::RightDragged,
                                             K::OtherDragged, K::Scrolled,    K::KeyDown,
                                             K::LeftDown,     K::RightDown,   K::OtherDown};

class TapTest : public InputDesktopTest {
 protected:
  std::shared_ptr<platform::InputWatch> makeTap(platform::InputKinds kinds) {
    return d().input->watchInput(kinds, [this](const platform::InputEvent& e) { seen.push_back({e.kind, e}); });
  }

  // Input is ordered per path only (Xephyr relays the outer display's input on its own), so
  // each action is closed by a key from the same path; what came before it is the action's.
  std::vector<Seen> eventsOf(bool hardwareLike, const std::vector<std::string>& args) {
    seen.clear();
    auto act = hardwareLike ? &inputtest::InputDesktop::hardware : &inputtest::InputDesktop::synthetic;
    EXPECT_EQ((d().*act)(args).status, 0);
    EXPECT_EQ((d().*act)({"key", "F12"}).status, 0);
    const Provenance from = hardwareLike ? Provenance::Person : Provenance::Software;
    auto sentinel = [&] {
      return !seen.empty() && seen.back().type == K::KeyDown && seen.back().event.origin.provenance == from;
    };
    EXPECT_TRUE(d().pumpUntil(sentinel)) << "the closing key never arrived";
    std::vector<Seen> before(seen.begin(), seen.end() - (sentinel() ? 1 : 0));
    return before;
  }

  std::vector<Seen> seen;
};

struct TapCase {
  const char* name;
  bool hardwareLike;
  std::vector<std::string> args;
  std::vector<K> types;  // in order, runs of one type counted once
};

std::vector<K> typeRuns(const std::vector<Seen>& events) {
  std::vector<K> runs;
  for (const auto& s : events) {
    if (runs.empty() || runs.back() != s.type) runs.push_back(s.type);
  }
  return runs;
}

TEST_F(TapTest, TypesAndSourcesOfEachKindOfInput) {
  auto tap = makeTap(kHumanMask);
  ASSERT_TRUE(tap);
  const std::vector<TapCase> cases = {
      {"hardware move", true, {"mousemove_relative", "--", "20", "15"}, {K::PointerMoved}},
      {"synthetic move", false, {"mousemove_relative", "--", "20", "15"}, {K::PointerMoved}},
      {"hardware left press", true, {"click", "1"}, {K::LeftDown}},
      {"synthetic left press", false, {"click", "1"}, {K::LeftDown}},
      {"right press", true, {"click", "3"}, {K::RightDown}},
      {"middle press", true, {"click", "2"}, {K::OtherDown}},
      {"button 8", true, {"click", "8"}, {K::OtherDown}},
      {"wheel down", true, {"click", "5"}, {K::Scrolled}},
      {"wheel right", true, {"click", "7"}, {K::Scrolled}},
      {"hardware key", true, {"key", "a"}, {K::KeyDown}},
      {"synthetic key", false, {"key", "a"}, {K::KeyDown}},
      {"modifier alone", true, {"key", "shift"}, {}},
      {"modifier alone, synthetic", false, {"key", "Control_L"}, {}},
      {"left drag", true, {"mousedown", "1", "mousemove_relative", "--", "12", "0", "mouseup", "1"},
       {K::LeftDown, K::LeftDragged}},
      {"right drag", false, {"mousedown", "3", "mousemove_relative", "--", "0", "12", "mouseup", "3"},
       {K::RightDown, K::RightDragged}},
      {"middle drag", true, {"mousedown", "2", "mousemove_relative", "--", "-12", "0", "mouseup", "2"},
       {K::OtherDown, K::OtherDragged}},
      {"move after a drag", true, {"mousedown", "1", "mouseup", "1", "mousemove_relative", "--", "9", "9"},
       {K::LeftDown, K::PointerMoved}},
      {"synthetic warp", false, {"mousemove", "400", "300"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto events = eventsOf(c.hardwareLike, c.args);
    EXPECT_EQ(typeRuns(events), c.types);
    for (const auto& s : events) {
      EXPECT_EQ(s.event.origin.provenance, c.hardwareLike ? Provenance::Person : Provenance::Software);
    }
  }
}

TEST_F(TapTest, RelativeMotionCarriesItsDeltasInPoints) {
  auto tap = makeTap(kHumanMask);
  ASSERT_TRUE(tap);
  struct Move {
    int dx, dy;
  };
  for (Move m : {Move{3, 4}, Move{-2, 1}, Move{0, -7}}) {
    auto events = eventsOf(false, {"mousemove_relative", "--", std::to_string(m.dx), std::to_string(m.dy)});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].event.deltaX, m.dx);
    EXPECT_DOUBLE_EQ(events[0].event.deltaY, m.dy);
  }
}

TEST_F(TapTest, DeliversOnlyTheKindsAskedFor) {
  auto tap = makeTap({K::KeyDown, K::LeftDown});
  ASSERT_TRUE(tap);
  EXPECT_TRUE(eventsOf(true, {"mousemove_relative", "--", "30", "30"}).empty());
  EXPECT_TRUE(eventsOf(true, {"click", "3"}).empty());
  EXPECT_EQ(typeRuns(eventsOf(true, {"click", "1"})), std::vector<K>{K::LeftDown});
}

TEST_F(TapTest, ADroppedTapHearsNothingMore) {
  auto tap = makeTap(kHumanMask);
  ASSERT_TRUE(tap);
  tap.reset();
  seen.clear();
  d().hardware({"key", "c"});
  d().pumpFor(0.5);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
