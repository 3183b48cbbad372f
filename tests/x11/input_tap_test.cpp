#include <cmath>
#include <string>
#include <vector>

#include "tests/x11/input_desktop.h"

namespace {

namespace et = platform::eventtype;
using inputtest::InputDesktopTest;

struct Seen {
  uint32_t type;
  platform::InputEvent event;
};

// The person's event types, as the overlay's tap asks for them.
constexpr uint64_t bit(uint32_t type) { return uint64_t{1} << type; }
constexpr uint64_t kHumanMask = bit(et::MouseMoved) | bit(et::LeftMouseDragged) | bit(et::RightMouseDragged) |
                                bit(et::OtherMouseDragged) | bit(et::ScrollWheel) | bit(et::KeyDown) |
                                bit(et::LeftMouseDown) | bit(et::RightMouseDown) | bit(et::OtherMouseDown);

class TapTest : public InputDesktopTest {
 protected:
  std::shared_ptr<platform::EventTap> makeTap(uint64_t mask, bool enable = true, bool addSource = true) {
    auto tap = d().input->tapCreate(platform::TapLocation::Session, platform::TapPlacement::HeadInsert,
                                    platform::TapOptions::ListenOnly, mask,
                                    [this](uint32_t type, const platform::InputEvent& e) { seen.push_back({type, e}); });
    if (!tap) return nullptr;
    source = d().input->createRunLoopSource(*tap, 0);
    if (source && addSource) d().input->addRunLoopSource(*source, platform::RunLoopMode::Common);
    if (enable) d().input->tapEnable(*tap, true);
    return tap;
  }

  // Input is ordered per path only (Xephyr relays the outer display's input on its own), so
  // each action is closed by a key from the same path; what came before it is the action's.
  std::vector<Seen> eventsOf(bool hardwareLike, const std::vector<std::string>& args) {
    seen.clear();
    auto act = hardwareLike ? &inputtest::InputDesktop::hardware : &inputtest::InputDesktop::synthetic;
    EXPECT_EQ((d().*act)(args).status, 0);
    EXPECT_EQ((d().*act)({"key", "F12"}).status, 0);
    const int64_t pid = hardwareLike ? 0 : -1;
    auto sentinel = [&] {
      return !seen.empty() && seen.back().type == et::KeyDown && seen.back().event.sourceUnixProcessId == pid;
    };
    EXPECT_TRUE(d().pumpUntil(sentinel)) << "the closing key never arrived";
    std::vector<Seen> before(seen.begin(), seen.end() - (sentinel() ? 1 : 0));
    return before;
  }

  std::vector<Seen> seen;
  std::shared_ptr<platform::RunLoopSource> source;
};

struct TapCase {
  const char* name;
  bool hardwareLike;
  std::vector<std::string> args;
  std::vector<uint32_t> types;  // in order, runs of one type counted once
};

std::vector<uint32_t> typeRuns(const std::vector<Seen>& events) {
  std::vector<uint32_t> runs;
  for (const auto& s : events) {
    if (runs.empty() || runs.back() != s.type) runs.push_back(s.type);
  }
  return runs;
}

TEST_F(TapTest, TypesAndSourcesOfEachKindOfInput) {
  auto tap = makeTap(kHumanMask);
  ASSERT_TRUE(tap);
  const std::vector<TapCase> cases = {
      {"hardware move", true, {"mousemove_relative", "--", "20", "15"}, {et::MouseMoved}},
      {"synthetic move", false, {"mousemove_relative", "--", "20", "15"}, {et::MouseMoved}},
      {"hardware left press", true, {"click", "1"}, {et::LeftMouseDown}},
      {"synthetic left press", false, {"click", "1"}, {et::LeftMouseDown}},
      {"right press", true, {"click", "3"}, {et::RightMouseDown}},
      {"middle press", true, {"click", "2"}, {et::OtherMouseDown}},
      {"button 8", true, {"click", "8"}, {et::OtherMouseDown}},
      {"wheel down", true, {"click", "5"}, {et::ScrollWheel}},
      {"wheel right", true, {"click", "7"}, {et::ScrollWheel}},
      {"hardware key", true, {"key", "a"}, {et::KeyDown}},
      {"synthetic key", false, {"key", "a"}, {et::KeyDown}},
      {"modifier alone", true, {"key", "shift"}, {}},
      {"modifier alone, synthetic", false, {"key", "Control_L"}, {}},
      {"left drag", true, {"mousedown", "1", "mousemove_relative", "--", "12", "0", "mouseup", "1"},
       {et::LeftMouseDown, et::LeftMouseDragged}},
      {"right drag", false, {"mousedown", "3", "mousemove_relative", "--", "0", "12", "mouseup", "3"},
       {et::RightMouseDown, et::RightMouseDragged}},
      {"middle drag", true, {"mousedown", "2", "mousemove_relative", "--", "-12", "0", "mouseup", "2"},
       {et::OtherMouseDown, et::OtherMouseDragged}},
      {"move after a drag", true, {"mousedown", "1", "mouseup", "1", "mousemove_relative", "--", "9", "9"},
       {et::LeftMouseDown, et::MouseMoved}},
      {"synthetic warp", false, {"mousemove", "400", "300"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto events = eventsOf(c.hardwareLike, c.args);
    EXPECT_EQ(typeRuns(events), c.types);
    for (const auto& s : events) {
      EXPECT_EQ(s.event.type, s.type);
      EXPECT_EQ(s.event.sourceUnixProcessId, c.hardwareLike ? 0 : -1);
      EXPECT_EQ(s.event.sourceUserData, 0);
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

TEST_F(TapTest, DeliversOnlyTheTypesOfItsMask) {
  auto tap = makeTap(bit(et::KeyDown) | bit(et::LeftMouseDown));
  ASSERT_TRUE(tap);
  EXPECT_TRUE(eventsOf(true, {"mousemove_relative", "--", "30", "30"}).empty());
  EXPECT_TRUE(eventsOf(true, {"click", "3"}).empty());
  EXPECT_EQ(typeRuns(eventsOf(true, {"click", "1"})), std::vector<uint32_t>{et::LeftMouseDown});
}

TEST_F(TapTest, SilentUntilEnabledAndAddedToTheRunLoop) {
  {
    auto tap = makeTap(kHumanMask, /*enable=*/false, /*addSource=*/true);
    ASSERT_TRUE(tap);
    d().hardware({"key", "b"});
    d().pumpFor(0.5);
    EXPECT_TRUE(seen.empty());
    d().input->tapEnable(*tap, true);
    EXPECT_EQ(typeRuns(eventsOf(true, {"key", "b"})), std::vector<uint32_t>{et::KeyDown});
    d().input->tapEnable(*tap, false);
    seen.clear();
    d().hardware({"key", "b"});
    d().pumpFor(0.5);
    EXPECT_TRUE(seen.empty());
  }
  {
    auto tap = makeTap(kHumanMask, /*enable=*/true, /*addSource=*/false);
    ASSERT_TRUE(tap);
    seen.clear();
    d().hardware({"key", "b"});
    d().pumpFor(0.5);
    EXPECT_TRUE(seen.empty());
  }
}

TEST_F(TapTest, ADroppedTapHearsNothingMore) {
  auto tap = makeTap(kHumanMask);
  ASSERT_TRUE(tap);
  tap.reset();
  source.reset();
  seen.clear();
  d().hardware({"key", "c"});
  d().pumpFor(0.5);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
