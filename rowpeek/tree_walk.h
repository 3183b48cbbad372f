#pragma once
// The depth-first walk of a window's accessibility tree that lists the text-bearing elements of
// the chat-list column.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/accessibility.h"
#include "platform/geometry.h"

namespace rowpeek {

inline constexpr int64_t kMaxVisitedElements = 3000;
inline constexpr int kMaxDepth = 30;  // the window is depth 0
// Elements this small (width or height) are never cut off by the position filter.
inline constexpr double kFilterExemptSize = 4;
// How far right of the column's edge an element's centre may lie and still be listed.
inline constexpr double kCentreAllowance = 45;
inline constexpr size_t kItemTextLength = 240;

// Position and size relative to the window, truncated toward zero.
struct ItemGeometry {
  int64_t x = 0;
  int64_t y = 0;
  int64_t w = 0;
  int64_t h = 0;
  friend bool operator==(const ItemGeometry&, const ItemGeometry&) = default;
};

// One listed element. Empty texts are left out of the output.
struct ReaderItem {
  std::string role;
  std::string title;
  std::string desc;
  std::string val;
  std::optional<ItemGeometry> geometry;
  friend bool operator==(const ReaderItem&, const ReaderItem&) = default;
};

// An element the walk visited and did not leave out, in pre-order.
struct VisitedElement {
  int parent = -1;  // index in WalkState::elements; -1 for the walk's root
  std::optional<platform::Role> role;
  std::optional<platform::Rect> frame;
  bool holdsRows = false;  // a list, table or outline with rows it shows
  bool holdsEntries = false;  // a list, table or outline with rows or cells it shows
};

struct WalkState {
  int64_t visitedCount = 0;
  std::unordered_set<size_t> visitedHashes;  // equal hashes count as the same element
  std::vector<ReaderItem> items;
  std::vector<std::optional<platform::Rect>> itemFrames;  // each item's frame as read
  bool paneFound = false;  // the chat list's pane was seen; listRightEdge is its right edge
  bool cutShort = false;   // an element was left unvisited for the element bound
  std::vector<VisitedElement> elements;  // what was visited and not left out
  std::vector<int> itemElements;         // each item's element
  bool chatListFound = true;             // a web document showed a chat list
  bool pastTimeLimit = false;            // elements were left unvisited for the time bound
};

// How long the walk may read the tree (seconds from its start): an application that answers
// each request, only slowly, still gets the controller its line, with what was read by then.
// A whole 3000-element walk of a 10 000-row GTK 3 list takes 7-9 s on a loaded machine.
inline constexpr double kWalkTimeLimit = 15.0;

// Everything one walk reads and writes.
struct TreeWalk {
  platform::Accessibility& accessibility;
  platform::Rect windowFrame;  // in standard form
  double listRightEdge = 0;  // narrowed to the chat list's pane once it is seen
  WalkState state;
  // A web document (a browser's page, a wrapper's web view): only the chat list the tree shows
  // and the controls of its pane are listed, wherever the pane lies; no column rule.
  bool webDocument = false;
  // The time now in seconds (steady for the walk's length); with it the walk ends once
  // `deadline` has passed. Without it there is no time bound.
  std::function<double()> now = nullptr;
  double deadline = std::numeric_limits<double>::infinity();
};

// The chat list's pane: a container that holds the list and ends left of the column's edge.
// Either the list itself (a list, table or outline at least a third of the window's height), or
// a container at the window's left edge spanning nearly its height, at least a fifth of its
// width wide (a narrow rail of icons beside the list is not the list's pane).
bool isChatListPane(std::optional<platform::Role> role, const platform::Rect& frame, const platform::Rect& windowFrame,
                    double listRightEdge);

// What the walk reads of an element, each asked once: its role name as the output writes it
// ("" when it has none), its texts cleaned (a number value as its decimal text), its frame.
struct ElementReading {
  std::optional<platform::Role> role;
  std::string title;
  std::string desc;
  std::string val;
  std::optional<platform::Rect> frame;  // in standard form
  std::optional<platform::NodeStates> states;
};
ElementReading readElement(platform::Accessibility& ax, const platform::Node& element);

// A number as the output writes it: at most sixteen significant digits ("1", "0.5", "42").
std::string numberText(double value);

// The same rectangle with width and height made non-negative and the origin at the smaller x, y.
platform::Rect standardized(const platform::Rect& rect);

// Visits the element and its descendants, appending listed items to walk.state. Only what the
// person can see is listed: an element the toolkit says is visible but not showing (a row
// scrolled out of its list, a virtualised list's rows kept beyond its viewport), or whose frame
// lies wholly outside the visible area (the window, narrowed by each scroll area it is in), is
// left out with everything inside it.
void walkElement(TreeWalk& walk, const platform::Node& element, int depth);

// Walks the window from depth 0. Where the walk met the chat list's pane, the column ends at the
// pane's right edge: items listed before it was met that lie beyond that edge (by the position
// filter's rule) are dropped, so nothing of the open conversation is listed.
// In a web document the chat list is the first list, table or grid in the tree that shows rows,
// and its pane the outermost container around it no wider than the list's column (so its search
// box and filter chips, never the conversation beside it); only what lies in that pane is kept.
// No such list, or a later element covering it whole (a dialog, a loading screen): nothing is
// kept, and state.chatListFound says whether a list was found.
// Outside a web document the column rule stands, but nothing of another pane the tree shows is
// kept: of the chat list (the leftmost list, table or outline in the column's left half that
// shows rows or cells), else of the column's side of a split pane, every pane beside it (a split
// pane's other side, a scroll area, a panel as high as half of it) is another pane, at each
// level up to the window, with all it holds.
void walkWindow(TreeWalk& walk, const platform::Node& window);

}  // namespace rowpeek
