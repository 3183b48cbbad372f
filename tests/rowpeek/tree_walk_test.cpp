#include "rowpeek/tree_walk.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"

namespace rowpeek {
namespace {

using platform::AXError;
using platform::AXNumber;
using platform::AXText;
using platform::Element;
using platform::Rect;
using platform::fake::FakeAccessibility;
using platform::fake::FakeElement;

class TreeWalkTest : public ::testing::Test {
 protected:
  // An element with the given texts (empty ones left unset) and, when given, a frame.
  std::shared_ptr<FakeElement> element(const std::string& role, const std::string& title,
                                       std::optional<Rect> frame = std::nullopt) {
    auto e = ax.newElement(title);
    if (!role.empty()) FakeAccessibility::set(e, "AXRole", AXText{role});
    if (!title.empty()) FakeAccessibility::set(e, "AXTitle", AXText{title});
    if (frame) setFrame(e, *frame);
    return e;
  }
  static void setFrame(const Element& e, Rect r) {
    FakeAccessibility::set(e, "AXPosition", platform::AXPoint{{r.x, r.y}});
    FakeAccessibility::set(e, "AXSize", platform::AXSize{{r.width, r.height}});
  }
  static void setChildren(const Element& parent, std::vector<Element> children,
                          const std::string& attribute = "AXChildren") {
    FakeAccessibility::set(parent, attribute, std::move(children));
  }
  // Walks from the window at depth 0.
  WalkState walk(const Element& window, Rect windowFrame = {0, 0, 1200, 800}, double edge = 540) {
    TreeWalk w{ax, windowFrame, edge, {}};
    walkElement(w, window, 0);
    return std::move(w.state);
  }
  static std::vector<std::string> titles(const WalkState& s) {
    std::vector<std::string> out;
    for (const auto& item : s.items) out.push_back(item.title);
    return out;
  }
  bool wasRead(const std::shared_ptr<FakeElement>& e) const {
    for (const auto& c : ax.calls) {
      if (c.elementId == e->id) return true;
    }
    return false;
  }

  FakeAccessibility ax;
};

TEST_F(TreeWalkTest, ReadTextAttributeByValueKind) {
  struct Case {
    const char* name;
    std::optional<platform::AXCopyResult> stored;  // nothing: attribute missing
    std::string expected;
    int reads;
  };
  using R = platform::AXCopyResult;
  const Case cases[] = {
      {"string is cleaned", R{AXError::Success, AXText{"\u200F Chat \u200E"}}, "Chat", 1},
      {"boolean true", R{AXError::Success, AXNumber::boolean(true)}, "1", 2},
      {"boolean false", R{AXError::Success, AXNumber::boolean(false)}, "0", 2},
      {"real", R{AXError::Success, AXNumber::fromReal(0.5)}, "0.5", 2},
      {"integer", R{AXError::Success, AXNumber::fromInteger(42)}, "42", 2},
      {"element", R{AXError::Success, Element(ax.newElement())}, "", 2},
      {"other value", R{AXError::Success, platform::AXOther{}}, "", 2},
      {"point", R{AXError::Success, platform::AXPoint{{1, 2}}}, "", 2},
      {"success without value", R{AXError::Success, std::nullopt}, "", 2},
      {"error with a text value is a failure", R{AXError::CannotComplete, AXText{"stale"}}, "", 2},
      {"missing", std::nullopt, "", 2},
  };
  for (const auto& c : cases) {
    auto e = ax.newElement();
    if (c.stored) FakeAccessibility::of(e).attributes["AXValue"] = *c.stored;
    ax.calls.clear();
    EXPECT_EQ(readTextAttribute(ax, e, "AXValue"), c.expected) << c.name;
    EXPECT_EQ(ax.copyCount("AXValue"), c.reads) << c.name;
  }
}

TEST_F(TreeWalkTest, ReadFrameNeedsAPointAndASize) {
  auto full = ax.newElement();
  setFrame(full, {10.5, -20, 30, 40});
  EXPECT_EQ(readFrame(ax, full), (Rect{10.5, -20, 30, 40}));

  auto noPosition = ax.newElement();
  FakeAccessibility::set(noPosition, "AXSize", platform::AXSize{{30, 40}});
  auto sizeFails = ax.newElement();
  FakeAccessibility::set(sizeFails, "AXPosition", platform::AXPoint{{1, 2}});
  FakeAccessibility::setError(sizeFails, "AXSize", AXError::CannotComplete);
  auto swapped = ax.newElement();
  FakeAccessibility::set(swapped, "AXPosition", platform::AXSize{{1, 2}});
  FakeAccessibility::set(swapped, "AXSize", platform::AXPoint{{3, 4}});
  auto numbers = ax.newElement();
  FakeAccessibility::set(numbers, "AXPosition", AXNumber::fromInteger(1));
  FakeAccessibility::set(numbers, "AXSize", platform::AXSize{{3, 4}});
  for (const auto& e : {noPosition, sizeFails, swapped, numbers}) {
    EXPECT_FALSE(readFrame(ax, e).has_value()) << e->id;
  }
}

TEST_F(TreeWalkTest, ListsTextBearingElementsInPreOrder) {
  auto window = element("AXWindow", "");
  auto group = element("AXGroup", "");  // no texts: not listed, children walked
  auto untitledRole = ax.newElement();  // a title and no role: listed with role ""
  FakeAccessibility::set(untitledRole, "AXTitle", AXText{"no role"});
  auto numberValue = element("AXCheckBox", "");
  FakeAccessibility::set(numberValue, "AXValue", AXNumber::boolean(true));
  auto described = element("AXImage", "");
  FakeAccessibility::set(described, "AXDescription", AXText{"photo"});
  auto blank = element("AXStaticText", "");
  FakeAccessibility::set(blank, "AXValue", AXText{"\u200E \n"});  // cleans to nothing
  auto late = element("AXRow", "late");

  setChildren(window, {group, late});
  setChildren(group, {untitledRole, numberValue, described, blank});

  WalkState s = walk(window);
  ASSERT_EQ(s.items.size(), 4u);
  EXPECT_EQ(s.items[0], (ReaderItem{"", "no role", "", "", std::nullopt}));
  EXPECT_EQ(s.items[1], (ReaderItem{"AXCheckBox", "", "", "1", std::nullopt}));
  EXPECT_EQ(s.items[2], (ReaderItem{"AXImage", "", "photo", "", std::nullopt}));
  EXPECT_EQ(s.items[3].title, "late");
  EXPECT_EQ(s.visitedCount, 7);
}

TEST_F(TreeWalkTest, ChildAttributesInOrderAndEachElementOnce) {
  auto window = element("AXWindow", "");
  auto a = element("AXRow", "a");
  auto a1 = element("AXCell", "a1");
  auto b = element("AXRow", "b");
  auto c = element("AXRow", "c");
  auto d = element("AXRow", "d");
  auto e = element("AXRow", "e");
  setChildren(a, {a1});
  // The list attributes in reverse of their reading order, so the walk's own order shows.
  setChildren(window, {e}, "AXContents");
  setChildren(window, {d, a}, "AXRows");
  setChildren(window, {c, a}, "AXVisibleChildren");
  setChildren(window, {b, a}, "AXChildren");
  setChildren(window, {a}, "AXChildrenInNavigationOrder");

  WalkState s = walk(window);
  EXPECT_EQ(titles(s), (std::vector<std::string>{"a", "a1", "b", "c", "d", "e"}));
  EXPECT_EQ(s.visitedCount, 7);
}

TEST_F(TreeWalkTest, UnreadableChildListsAreSkipped) {
  auto window = element("AXWindow", "");
  auto lone = element("AXRow", "single element, not a list");
  auto listed = element("AXRow", "listed");
  FakeAccessibility::set(window, "AXChildrenInNavigationOrder", Element(lone));
  FakeAccessibility::setError(window, "AXChildren", AXError::CannotComplete);
  FakeAccessibility::of(window).attributes["AXVisibleChildren"] = {AXError::Success, std::nullopt};
  setChildren(window, {}, "AXRows");
  setChildren(window, {listed}, "AXContents");

  WalkState s = walk(window);
  EXPECT_EQ(titles(s), (std::vector<std::string>{"listed"}));
  EXPECT_FALSE(wasRead(lone));
}

TEST_F(TreeWalkTest, EqualHashesCountAsOneElement) {
  auto window = element("AXWindow", "");
  auto first = element("AXRow", "first");
  auto twin = element("AXRow", "twin");
  first->hashOverride = 7;
  twin->hashOverride = 7;
  setChildren(window, {first, twin});

  WalkState s = walk(window);
  EXPECT_EQ(titles(s), (std::vector<std::string>{"first"}));
  EXPECT_EQ(s.visitedCount, 2);
  EXPECT_FALSE(wasRead(twin));
}

TEST_F(TreeWalkTest, PositionFilterBoundaries) {
  // Column edge at 500 in a window at the screen's origin.
  struct Case {
    const char* name;
    Rect frame;
    bool listed;
    bool childVisited;
  };
  const Case cases[] = {
      {"left edge equal to the column edge", {500, 10, 10, 10}, true, true},
      {"left edge just right of the column edge", {500.01, 10, 10, 10}, false, false},
      {"centre exactly 45 beyond", {480, 10, 130, 10}, true, true},
      {"centre just over 45 beyond", {480, 10, 131, 10}, false, true},
      {"window-wide container", {0, 0, 1200, 800}, false, true},
      {"3 points wide, right of the edge", {900, 10, 3, 40}, true, true},
      {"4 points wide, right of the edge", {900, 10, 4, 40}, true, true},
      {"4 points high, right of the edge", {900, 10, 100, 4}, true, true},
      {"5 by 5, right of the edge", {900, 10, 5, 5}, false, false},
      {"negative width, standard form inside", {510, 10, -20, 10}, true, true},
      {"negative width, standard form outside", {530, 10, -20, 10}, false, false},
  };
  for (const auto& c : cases) {
    ax.calls.clear();
    auto window = element("AXWindow", "");
    auto e = element("AXGroup", "target", c.frame);
    auto child = element("AXStaticText", "child", Rect{10, 10, 50, 20});
    setChildren(window, {e});
    setChildren(e, {child});

    WalkState s = walk(window, {0, 0, 1200, 800}, 500);
    std::vector<std::string> expected;
    if (c.listed) expected.push_back("target");
    if (c.childVisited) expected.push_back("child");
    EXPECT_EQ(titles(s), expected) << c.name;
    // A cut-off element is still counted, but its child lists are not read.
    EXPECT_EQ(s.visitedCount, c.childVisited ? 3 : 2) << c.name;
    if (!c.childVisited) {
      EXPECT_EQ(ax.copyCount("AXChildren"), 1) << c.name;
    }
  }
}

TEST_F(TreeWalkTest, CoordinatesAreRelativeToTheWindowAndTruncated) {
  struct Case {
    const char* name;
    Rect frame;
    ItemGeometry expected;
  };
  const Case cases[] = {
      {"fractions drop", {150.9, 250.99, 10.7, 20.2}, {50, 50, 10, 20}},
      {"-0.5 truncates to 0", {99.5, 199.1, 1, 1}, {0, 0, 1, 1}},
      {"-1.5 truncates to -1", {98.5, 180, 1, 1}, {-1, -20, 1, 1}},
      {"negative size in standard form", {200, 300, -50.5, -10}, {49, 90, 50, 10}},
  };
  for (const auto& c : cases) {
    auto window = element("AXWindow", "");
    auto e = element("AXRow", "row", c.frame);
    setChildren(window, {e});
    WalkState s = walk(window, {100, 200, 1000, 700}, 580);
    ASSERT_EQ(s.items.size(), 1u) << c.name;
    EXPECT_EQ(s.items[0].geometry, c.expected) << c.name;
  }
}

TEST_F(TreeWalkTest, GeometryThatCannotBeAnIntegerIsLeftOut) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Rect frames[] = {
      {nan, 10, 10, 10}, {10, inf, 10, 10}, {10, 10, nan, nan}, {-inf, 10, 3, 3},
      {1e300, 10, 3, 3}, {10, 10, 3, 9.3e18}, {-9.3e18, 10, 3, 3},
  };
  for (const Rect& frame : frames) {
    auto window = element("AXWindow", "");
    auto e = element("AXRow", "kept", frame);
    setChildren(window, {e});
    WalkState s = walk(window, {0, 0, 1200, 800}, 1e301);
    ASSERT_EQ(s.items.size(), 1u) << frame.x << " " << frame.y << " " << frame.width;
    EXPECT_EQ(s.items[0].title, "kept");
    EXPECT_FALSE(s.items[0].geometry.has_value()) << frame.x << " " << frame.y << " " << frame.width;
  }
  // The extreme representable values still fit.
  auto window = element("AXWindow", "");
  auto e = element("AXRow", "edge", Rect{-9223372036854775808.0, 0, 3, 9.2e18});
  setChildren(window, {e});
  WalkState s = walk(window);
  ASSERT_EQ(s.items.size(), 1u);
  ASSERT_TRUE(s.items[0].geometry.has_value());
  EXPECT_EQ(s.items[0].geometry->x, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(s.items[0].geometry->h, 9200000000000000000);
}

TEST_F(TreeWalkTest, TextsAreClippedButTheRoleIsNot) {
  std::string longText(300, 'x');
  auto window = element("AXWindow", "");
  auto e = element(longText, longText);
  FakeAccessibility::set(e, "AXDescription", AXText{longText});
  FakeAccessibility::set(e, "AXValue", AXText{longText});
  setChildren(window, {e});
  WalkState s = walk(window);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].role, longText);
  EXPECT_EQ(s.items[0].title, std::string(240, 'x'));
  EXPECT_EQ(s.items[0].desc, std::string(240, 'x'));
  EXPECT_EQ(s.items[0].val, std::string(240, 'x'));
}

TEST_F(TreeWalkTest, StopsAt3000Elements) {
  auto window = element("AXWindow", "");
  std::vector<Element> rows;
  std::vector<std::shared_ptr<FakeElement>> fakes;
  for (int i = 0; i < 3100; ++i) {
    fakes.push_back(element("AXRow", "row " + std::to_string(i)));
    rows.push_back(fakes.back());
  }
  auto afterLimit = element("AXRow", "in a later list");
  setChildren(window, rows);
  setChildren(window, {afterLimit}, "AXContents");

  WalkState s = walk(window);
  EXPECT_EQ(s.visitedCount, 3000);
  ASSERT_EQ(s.items.size(), 2999u);
  EXPECT_EQ(s.items.back().title, "row 2998");
  EXPECT_FALSE(wasRead(fakes[2999]));
  // The later lists are still read; their children are not visited.
  EXPECT_EQ(ax.copyCount("AXContents"), 3000);  // 2999 rows and the window
  EXPECT_FALSE(wasRead(afterLimit));
}

TEST_F(TreeWalkTest, DepthThirtyIsTheDeepest) {
  auto window = element("AXWindow", "depth 0");
  std::vector<std::shared_ptr<FakeElement>> chain{window};
  for (int depth = 1; depth <= 31; ++depth) {
    chain.push_back(element("AXGroup", "depth " + std::to_string(depth)));
    setChildren(chain[depth - 1], {chain.back()});
  }
  WalkState s = walk(window);
  EXPECT_EQ(s.visitedCount, 31);
  ASSERT_EQ(s.items.size(), 31u);
  EXPECT_EQ(s.items.back().title, "depth 30");
  EXPECT_FALSE(wasRead(chain[31]));
}

TEST_F(TreeWalkTest, EmptyChildReferenceIsIgnored) {
  auto window = element("AXWindow", "");
  auto row = element("AXRow", "row");
  setChildren(window, {Element{}, row});
  WalkState s = walk(window);
  EXPECT_EQ(titles(s), (std::vector<std::string>{"row"}));
  EXPECT_EQ(s.visitedCount, 2);
}

}  // namespace
}  // namespace rowpeek

namespace rowpeek {
namespace {

// The chat list's pane ends the column: nothing of the conversation right of it is listed,
// however wide the column's own rule would be, and items met before the pane are held to it.
TEST_F(TreeWalkTest, TheChatListsPaneEndsTheColumn) {
  const Rect window{100, 50, 1200, 800};  // the rule's edge: 100 + 540
  struct Case {
    const char* name;
    std::string paneRole;
    Rect paneFrame;
    std::vector<std::string> listed;
  };
  const std::vector<std::string> all{"Search", "header", "Chat 1", "Chat 2", "Hello", "Draft"};
  const std::vector<std::string> chats{"Search", "Chat 1", "Chat 2"};
  const Case cases[] = {
      {"side pane spanning the height", "AXGroup", {100, 50, 400, 800}, chats},
      {"the list itself", "AXList", {100, 130, 400, 600}, chats},
      {"a list a third of the height high", "AXTable", {110, 130, 390, 267}, chats},
      // Not the list's pane: the rule's edge stands, and the conversation leaks as before.
      {"a list too short", "AXList", {100, 130, 400, 200}, all},
      {"a narrow rail of icons", "AXGroup", {100, 50, 200, 800}, all},
      {"a pane not spanning the height", "AXGroup", {100, 130, 400, 600}, all},
      {"a pane reaching past the edge", "AXGroup", {100, 50, 600, 800}, all},
  };
  for (const auto& c : cases) {
    auto root = element("AXWebArea", "", window);
    // A header over the conversation, met before the pane.
    auto header = element("AXHeading", "header", Rect{520, 50, 300, 40});
    auto pane = element(c.paneRole, "", c.paneFrame);
    setChildren(pane, {element("AXRow", "Chat 1", Rect{110, 140, 380, 60}),
                       element("AXRow", "Chat 2", Rect{110, 200, 380, 60})});
    auto conversation = element("AXGroup", "", Rect{500, 50, 800, 800});
    setChildren(conversation, {element("AXStaticText", "Hello", Rect{520, 200, 100, 20}),
                               element("AXTextArea", "Draft", Rect{520, 780, 200, 30})});
    auto search = element("AXTextField", "Search", Rect{110, 60, 300, 30});
    setChildren(root, {search, header, pane, conversation});
    TreeWalk w{ax, window, 640, {}};
    walkWindow(w, root);
    EXPECT_EQ(titles(w.state), c.listed) << c.name;
  }
}

}  // namespace
}  // namespace rowpeek
