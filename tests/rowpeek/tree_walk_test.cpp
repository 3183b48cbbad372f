#include "rowpeek/tree_walk.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"
#include "rowpeek/role_names.h"

namespace rowpeek {
namespace {

using platform::Node;
using platform::Rect;
using platform::Role;
using platform::fake::FakeAccessibility;
using platform::fake::FakeNode;

// The role the output names so ("AXRow" ...); the first of several that share a name.
std::optional<Role> roleNamed(const std::string& name) {
  for (int r = static_cast<int>(Role::Unknown); r <= static_cast<int>(Role::Group); ++r) {
    if (outputRoleName(static_cast<Role>(r)) == name) return static_cast<Role>(r);
  }
  return std::nullopt;
}

class TreeWalkTest : public ::testing::Test {
 protected:
  // An element with the given role and title (empty ones left unset) and, when given, a frame.
  std::shared_ptr<FakeNode> element(const std::string& role, const std::string& title,
                                    std::optional<Rect> frame = std::nullopt) {
    auto e = ax.newNode(title);
    if (!role.empty()) e->role = roleNamed(role);
    if (!title.empty()) e->title = title;
    e->frame = frame;
    return e;
  }
  static void setChildren(const std::shared_ptr<FakeNode>& parent, std::vector<Node> children) {
    parent->children = std::move(children);
  }
  // Walks from the window at depth 0.
  WalkState walk(const Node& window, Rect windowFrame = {0, 0, 1200, 800}, double edge = 540) {
    TreeWalk w{ax, windowFrame, edge, {}};
    walkElement(w, window, 0);
    return std::move(w.state);
  }
  static std::vector<std::string> titles(const WalkState& s) {
    std::vector<std::string> out;
    for (const auto& item : s.items) out.push_back(item.title);
    return out;
  }
  bool wasRead(const std::shared_ptr<FakeNode>& e) const {
    for (const auto& c : ax.calls) {
      if (c.nodeId == e->id) return true;
    }
    return false;
  }

  FakeAccessibility ax;
};

TEST_F(TreeWalkTest, ReadElementCleansTextsAndWritesNumbers) {
  struct Case {
    const char* name;
    std::optional<platform::NodeValue> value;
    std::string expected;
  };
  const Case cases[] = {
      {"text is cleaned", platform::NodeValue{std::string("\u200F Chat \u200E")}, "Chat"},
      {"checked", platform::NodeValue{1.0}, "1"},
      {"not checked", platform::NodeValue{0.0}, "0"},
      {"real", platform::NodeValue{0.5}, "0.5"},
      {"integer", platform::NodeValue{-42.0}, "-42"},
      {"sum of reals", platform::NodeValue{0.1 + 0.2}, "0.3"},
      {"a third", platform::NodeValue{1.0 / 3.0}, "0.3333333333333333"},
      {"missing", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto e = ax.newNode();
    e->value = c.value;
    EXPECT_EQ(readElement(ax, e).val, c.expected) << c.name;
  }
}

TEST_F(TreeWalkTest, ListsTextBearingElementsInPreOrder) {
  auto window = element("AXWindow", "");
  auto group = element("AXGroup", "");  // no texts: not listed, children walked
  auto untitledRole = ax.newNode();  // a title and no role: listed with role ""
  untitledRole->title = "no role";
  auto numberValue = element("AXCheckBox", "");
  numberValue->value = 1.0;
  auto described = element("AXImage", "");
  described->description = "photo";
  auto blank = element("AXStaticText", "");
  blank->value = std::string("\u200E \n");  // cleans to nothing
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

// The walk asks each question once per element, and visits an element listed twice once.
TEST_F(TreeWalkTest, EachQuestionOncePerElement) {
  auto window = element("AXWindow", "");
  auto a = element("AXRow", "a", Rect{0, 0, 100, 20});
  auto a1 = element("AXCell", "a1");
  auto b = element("AXRow", "b");
  setChildren(a, {a1});
  setChildren(window, {a, b, a});

  WalkState s = walk(window);
  EXPECT_EQ(titles(s), (std::vector<std::string>{"a", "a1", "b"}));
  EXPECT_EQ(s.visitedCount, 4);
  for (const auto& e : {window, a, a1, b}) {
    for (const char* question : {"role", "title", "description", "value", "frame", "states", "children"}) {
      EXPECT_EQ(ax.count(question, e), 1) << question << " of " << e->name;
    }
  }
}

TEST_F(TreeWalkTest, UnreadableChildListsAreSkipped) {
  auto window = element("AXWindow", "");
  auto unreadable = element("AXGroup", "unreadable");  // no child list
  auto listed = element("AXRow", "listed");
  setChildren(window, {unreadable, listed});

  WalkState s = walk(window);
  EXPECT_EQ(titles(s), (std::vector<std::string>{"unreadable", "listed"}));
}

// Only what the person can see is listed: nothing of a row the toolkit says is not showing, or
// that lies outside the window or its scroll area's frame, nor anything inside it.
TEST_F(TreeWalkTest, OnlyWhatThePersonCanSee) {
  struct Case {
    const char* name;
    Rect frame;
    std::optional<platform::NodeStates> states;
    bool listed;
  };
  const platform::NodeStates showing{true, true, false, false, false};
  const platform::NodeStates notShowing{true, false, false, false, false};
  const platform::NodeStates noneSaid{};
  const Case cases[] = {
      {"in the scroll area, showing", {10, 200, 300, 40}, showing, true},
      {"in the scroll area, states unknown", {10, 200, 300, 40}, std::nullopt, true},
      {"in the scroll area, no state said", {10, 200, 300, 40}, noneSaid, true},
      {"visible but not showing", {10, 200, 300, 40}, notShowing, false},
      {"above the scroll area, under the search box", {10, 60, 300, 40}, showing, false},
      {"just reaching into the scroll area", {10, 61, 300, 40}, showing, true},
      {"below the window", {10, 900, 300, 40}, showing, false},
      {"GTK 2's out of sight", {-2147483648.0, -2147483648.0, 300, 40}, showing, false},
  };
  for (const auto& c : cases) {
    ax.calls.clear();
    auto window = element("AXWindow", "");
    auto scroll = element("AXScrollArea", "", Rect{0, 100, 400, 700});
    auto row = element("AXRow", "row", c.frame);
    row->states = c.states;
    auto cell = element("AXStaticText", "cell text", Rect{20, 210, 100, 20});
    setChildren(row, {cell});
    setChildren(scroll, {row});
    setChildren(window, {scroll});
    WalkState s = walk(window, {0, 0, 1200, 800}, 540);
    EXPECT_EQ(titles(s), c.listed ? (std::vector<std::string>{"row", "cell text"}) : std::vector<std::string>{})
        << c.name;
  }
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
      EXPECT_EQ(ax.count("children"), 1) << c.name;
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

TEST_F(TreeWalkTest, TextsAreClipped) {
  std::string longText(300, 'x');
  auto window = element("AXWindow", "");
  auto e = element("AXRow", longText);
  e->description = longText;
  e->value = longText;
  setChildren(window, {e});
  WalkState s = walk(window);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].title, std::string(240, 'x'));
  EXPECT_EQ(s.items[0].desc, std::string(240, 'x'));
  EXPECT_EQ(s.items[0].val, std::string(240, 'x'));
}

TEST_F(TreeWalkTest, StopsAt3000Elements) {
  auto window = element("AXWindow", "");
  std::vector<Node> rows;
  std::vector<std::shared_ptr<FakeNode>> fakes;
  for (int i = 0; i < 3100; ++i) {
    fakes.push_back(element("AXRow", "row " + std::to_string(i)));
    rows.push_back(fakes.back());
  }
  setChildren(window, rows);

  WalkState s = walk(window);
  EXPECT_EQ(s.visitedCount, 3000);
  ASSERT_EQ(s.items.size(), 2999u);
  EXPECT_EQ(s.items.back().title, "row 2998");
  EXPECT_FALSE(wasRead(fakes[2999]));
}

TEST_F(TreeWalkTest, DepthThirtyIsTheDeepest) {
  auto window = element("AXWindow", "depth 0");
  std::vector<std::shared_ptr<FakeNode>> chain{window};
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
  setChildren(window, {Node{}, row});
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
      // Not the list's pane: the rule's edge stands, but the conversation's pane beside the list
      // is another pane; the header, loose in the page, stays to the rule.
      {"a list too short", "AXList", {100, 130, 400, 200}, {"Search", "header", "Chat 1", "Chat 2"}},
      // Not the list's pane either, and no list: the rule's edge stands, and the conversation
      // leaks as before.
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

namespace rowpeek {
namespace {

// A web messenger page laid out as web clients are: a navigation rail, a side pane with a search
// box, filter chips and a chat grid, the open conversation with a draft. Only the grid's pane is
// listed, wherever it lies; no grid shown: nothing, and no geometric cut.
TEST_F(TreeWalkTest, InAWebPageOnlyTheChatListsPaneIsListed) {
  struct Case {
    const char* name;
    int chats;
    bool rightToLeft = false;
    bool narrowConversation = false;  // the conversation fills the page, the list is gone
    bool scrolled = false;            // the grid keeps rows above its viewport, not showing
    bool overlay = false;             // a loading screen covers the page
    std::vector<std::string> listed;
    bool found = true;
  };
  const std::vector<std::string> three{"Search", "Unread", "Chat 0", "Chat 1", "Chat 2"};
  const Case cases[] = {
      {"3 chats after the rail", 3, false, false, false, false, three},
      {"right to left", 3, true, false, false, false, three},
      {"narrow, the conversation open", 3, false, true, false, false, {}, false},
      {"scrolled: rows kept above the viewport", 3, false, false, true, false, three},
      {"loading overlay", 3, false, false, false, true, {}},
      {"a long list", 12, false, false, false, false,
       {"Search", "Unread", "Chat 0", "Chat 1", "Chat 2", "Chat 3", "Chat 4", "Chat 5", "Chat 6", "Chat 7",
        "Chat 8", "Chat 9", "Chat 10", "Chat 11"}},
  };
  const Rect page{0, 80, 1200, 720};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ax.calls.clear();
    // Left to right: rail 0-60, side pane 60-460, conversation 460-1200; mirrored right to left.
    auto at = [&](double x, double y, double w, double h) {
      return c.rightToLeft ? Rect{1200 - x - w, y, w, h} : Rect{x, y, w, h};
    };
    auto root = element("AXWebArea", "", page);
    auto rail = element("AXGroup", "", at(0, 80, 60, 720));
    setChildren(rail, {element("AXButton", "Chats tab", at(10, 100, 40, 40))});
    auto conversation = element("AXGroup", "", c.narrowConversation ? page : at(460, 80, 740, 720));
    setChildren(conversation, {element("AXHeading", "Conversation with Chat 0", at(480, 90, 300, 30)),
                               element("AXStaticText", "Hello there", at(480, 300, 200, 20)),
                               element("AXTextArea", "Draft reply", at(480, 760, 600, 30))});
    std::vector<Node> top{rail};
    if (!c.narrowConversation) {
      auto pane = element("AXGroup", "", at(60, 80, 400, 720));
      auto grid = element("AXTable", "", at(60, 200, 400, 600));
      std::vector<Node> rows;
      if (c.scrolled) {
        auto above = element("AXRow", "Chat above", at(60, 140, 400, 60));
        above->states = platform::NodeStates{true, false, false, false, false};
        rows.push_back(above);
      }
      for (int i = 0; i < c.chats; ++i) rows.push_back(element("AXRow", "Chat " + std::to_string(i), at(60, 200 + i * 50, 400, 50)));
      setChildren(grid, rows);
      setChildren(pane, {element("AXTextField", "Search", at(70, 90, 380, 40)),
                         element("AXCheckBox", "Unread", at(70, 140, 80, 30)), grid});
      top.push_back(pane);
    }
    top.push_back(conversation);
    if (c.overlay) top.push_back(element("AXGroup", "Loading your chats", page));
    setChildren(root, top);
    TreeWalk w{ax, page, 1e9, {}};
    w.webDocument = true;
    walkWindow(w, root);
    EXPECT_EQ(titles(w.state), c.listed);
    EXPECT_EQ(w.state.chatListFound, c.found);
  }
}

}  // namespace
}  // namespace rowpeek

namespace rowpeek {
namespace {

// A native client's window as HexChat and the GTK fixtures lay it out: a menu bar and a tool bar
// above, the chat list (three chats, well under a third of the window high, so not the
// column's pane) at the left, the conversation in a pane beside it that starts well inside the
// column (the column's rule ends at 480 here). Nothing of the conversation's pane is listed,
// whichever way the tree shows the panes; what belongs to the list's own pane is.
TEST_F(TreeWalkTest, NothingOfAPaneBesideTheChatList) {
  enum class Layout { SplitPane, ScrollAreas, Panels, SplitPaneWithoutList };
  struct Case {
    const char* name;
    Layout layout;
    std::vector<std::string> listed;
    bool conversationFirst = false;  // the tree gives the conversation's pane before the list's
  };
  const std::vector<std::string> chats{"HexChat", "Search", "Alice", "Bob", "Carol", "0"};
  const Case cases[] = {
      {"a split pane's other side", Layout::SplitPane, chats},
      {"two scroll areas side by side", Layout::ScrollAreas, chats},
      {"a panel beside the list's panel", Layout::Panels, chats},
      // A list the tree does not show (drawn by the client): the split pane's left side is the
      // column's pane.
      {"a split pane, no list", Layout::SplitPaneWithoutList, {"HexChat", "Search", "Alice", "Bob", "Carol", "0"}},
      {"the conversation first in the tree", Layout::Panels, {"HexChat", "Search", "Alice", "Bob", "Carol", "0"},
       true},
  };
  const Rect window{0, 0, 1000, 700};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = element("AXWindow", "", window);
    auto menuBar = element("AXMenuBar", "", Rect{0, 0, 1000, 25});
    setChildren(menuBar, {element("AXMenuBarItem", "HexChat", Rect{0, 0, 60, 25})});
    auto toolBar = element("AXToolbar", "", Rect{0, 25, 1000, 75});

    // The list's pane: a search box above the list, a scroll bar beside it.
    std::vector<Node> entries;
    for (int i = 0; i < 3; ++i) {
      const char* name[] = {"Alice", "Bob", "Carol"};
      entries.push_back(element(c.layout == Layout::SplitPaneWithoutList ? "AXStaticText" : "AXCell", name[i],
                                Rect{0, 135.0 + 30 * i, 180, 30}));
    }
    auto list = element(c.layout == Layout::SplitPaneWithoutList ? "AXGroup" : "AXOutline", "", Rect{0, 135, 180, 90});
    setChildren(list, entries);
    auto scrollBar = element("AXScrollBar", "", Rect{185, 135, 15, 565});
    scrollBar->value = 0.0;
    auto listScroll = element("AXScrollArea", "", Rect{0, 135, 200, 565});
    setChildren(listScroll, {list, scrollBar});
    auto listPane = element("AXGroup", "", Rect{0, 100, 200, 600});
    setChildren(listPane, {element("AXTextField", "Search", Rect{0, 100, 200, 30}), listScroll});

    // The conversation beside it: messages, the person's nick, the message being typed.
    auto messages = element("AXTextArea", "", Rect{205, 100, 600, 560});
    messages->value = std::string("Hello there from the conversation");
    auto nick = element("AXButton", "tester", Rect{205, 670, 60, 25});
    auto typed = element("AXTextField", "Draft reply", Rect{270, 670, 300, 25});
    auto conversation =
        element(c.layout == Layout::ScrollAreas ? "AXScrollArea" : "AXGroup", "", Rect{205, 100, 795, 600});
    setChildren(conversation, {messages, nick, typed});

    const char* containerRole =
        c.layout == Layout::SplitPane || c.layout == Layout::SplitPaneWithoutList ? "AXSplitGroup" : "AXGroup";
    auto container = element(containerRole, "", Rect{0, 100, 1000, 600});
    Node listSide = c.layout == Layout::ScrollAreas ? Node(listScroll) : Node(listPane);
    setChildren(container, c.conversationFirst ? std::vector<Node>{conversation, listSide}
                                               : std::vector<Node>{listSide, conversation});
    if (c.layout == Layout::ScrollAreas) setChildren(toolBar, {element("AXTextField", "Search", Rect{0, 30, 200, 30})});
    setChildren(root, {menuBar, toolBar, container});

    TreeWalk w{ax, window, 480, {}};
    walkWindow(w, root);
    std::vector<std::string> listed;
    for (const auto& item : w.state.items) listed.push_back(!item.title.empty() ? item.title : item.val);
    EXPECT_EQ(listed, c.listed);
  }
}

// The walk ends once its time is up, with what it read by then, and says so.
TEST_F(TreeWalkTest, EndsAtItsDeadlineWithWhatItRead) {
  auto window = element("AXWindow", "");
  std::vector<Node> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(element("AXRow", "Chat " + std::to_string(i)));
  setChildren(window, rows);
  double now = 0;
  // Each element read costs the application a second.
  ax.onRead = [&](const platform::fake::FakeCall& call) {
    if (call.op == "role") now += 1;
  };
  TreeWalk w{ax, {0, 0, 1200, 800}, 540, {}};
  w.now = [&] { return now; };
  w.deadline = 4.5;
  walkWindow(w, window);
  EXPECT_EQ(titles(w.state), (std::vector<std::string>{"Chat 0", "Chat 1", "Chat 2", "Chat 3"}));
  EXPECT_TRUE(w.state.pastTimeLimit);
  EXPECT_FALSE(w.state.cutShort);

  // A walk that ends in time says nothing of it.
  TreeWalk inTime{ax, {0, 0, 1200, 800}, 540, {}};
  now = 0;
  inTime.now = [&] { return now; };
  inTime.deadline = 100;
  walkWindow(inTime, window);
  EXPECT_EQ(titles(inTime.state).back(), "Chat 9");
  EXPECT_FALSE(inTime.state.pastTimeLimit);
}

}  // namespace
}  // namespace rowpeek
