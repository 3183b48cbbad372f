#include "rowpeek/tree_walk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <variant>

#include "common/trace.h"
#include "rowpeek/role_names.h"
#include "rowpeek/text_normalisation.h"

namespace rowpeek {

using platform::Node;
using platform::Rect;
using platform::Role;

namespace {

std::string describe(const ElementReading& r) {
  std::string text = r.role ? std::string(outputRoleName(*r.role)) : std::string("(no role)");
  std::string_view name = !r.title.empty() ? r.title : !r.desc.empty() ? r.desc : r.val;
  if (!name.empty()) text += " \"" + std::string(name.substr(0, 40)) + "\"";
  if (r.frame) {
    text += " at " + std::to_string(static_cast<long long>(r.frame->x)) + "," +
            std::to_string(static_cast<long long>(r.frame->y)) + " " +
            std::to_string(static_cast<long long>(r.frame->width)) + "x" +
            std::to_string(static_cast<long long>(r.frame->height));
  }
  return text;
}

// A coordinate that is not finite or does not fit a 64-bit integer after truncation makes the
// whole geometry absent: the item keeps its texts and the output stays valid JSON.
std::optional<int64_t> truncatedCoordinate(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double whole = std::trunc(value);
  // -2^63 is exact as a double; 2^63 is the first value out of range.
  if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(whole);
}

std::optional<ItemGeometry> itemGeometry(const Rect& frame, const Rect& windowFrame) {
  auto x = truncatedCoordinate(frame.minX() - windowFrame.minX());
  auto y = truncatedCoordinate(frame.minY() - windowFrame.minY());
  auto w = truncatedCoordinate(frame.width);
  auto h = truncatedCoordinate(frame.height);
  if (!x || !y || !w || !h) return std::nullopt;
  return ItemGeometry{*x, *y, *w, *h};
}

// Beyond the column's edge by the position filter's rule: the left edge, or the centre by more
// than the allowance. Elements this small are exempt.
bool beyondEdge(const Rect& frame, double edge) {
  if (frame.width <= kFilterExemptSize || frame.height <= kFilterExemptSize) return false;
  return frame.minX() > edge || frame.midX() > edge + kCentreAllowance;
}

}  // namespace

bool isChatListPane(std::optional<Role> role, const Rect& frame, const Rect& windowFrame, double listRightEdge) {
  constexpr double kLeftSlack = 8;  // a border or margin at the window's left
  if (frame.maxX() >= listRightEdge || frame.width <= kFilterExemptSize) return false;
  if (frame.minX() < windowFrame.minX() - kLeftSlack) return false;
  if (role == Role::List || role == Role::Table || role == Role::Tree) return frame.height >= windowFrame.height / 3;
  return frame.minX() <= windowFrame.minX() + kLeftSlack && frame.height >= windowFrame.height * 0.9 &&
         frame.width >= windowFrame.width / 5;
}

std::string numberText(double value) {
  // Sixteen significant digits: integers as integers, 0.1 + 0.2 as 0.3.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.16g", value);
  return buf;
}

ElementReading readElement(platform::Accessibility& ax, const Node& element) {
  ElementReading r;
  r.role = ax.role(element);
  r.title = cleanText(ax.title(element).value_or(""));
  r.desc = cleanText(ax.description(element).value_or(""));
  if (auto value = ax.value(element)) {
    if (const auto* text = std::get_if<std::string>(&*value)) {
      r.val = cleanText(*text);
    } else {
      r.val = numberText(std::get<double>(*value));
    }
  }
  r.frame = ax.frame(element);
  if (r.frame) r.frame = standardized(*r.frame);
  r.states = ax.states(element);
  return r;
}

Rect standardized(const Rect& rect) {
  Rect r = rect;
  if (r.width < 0) {
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

namespace {

bool finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

bool meets(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

Rect intersection(const Rect& a, const Rect& b) {
  double x = std::max(a.minX(), b.minX());
  double y = std::max(a.minY(), b.minY());
  return Rect{x, y, std::max(0.0, std::min(a.maxX(), b.maxX()) - x), std::max(0.0, std::min(a.maxY(), b.maxY()) - y)};
}

void visit(TreeWalk& walk, const Node& element, int depth, const Rect& visibleArea, int parent);

bool isListRole(const std::optional<Role>& role) {
  return role == Role::List || role == Role::Table || role == Role::Tree;
}

}  // namespace

void walkElement(TreeWalk& walk, const Node& element, int depth) {
  visit(walk, element, depth, walk.windowFrame, -1);
}

namespace {

void visit(TreeWalk& walk, const Node& element, int depth, const Rect& visibleArea, int parent) {
  WalkState& state = walk.state;
  if (state.visitedCount >= kMaxVisitedElements) {
    if (element) state.cutShort = true;
    return;
  }
  if (depth > kMaxDepth) return;
  if (!element) return;  // nothing to visit behind an empty reference
  if (state.pastTimeLimit || (walk.now && walk.now() > walk.deadline)) {
    state.pastTimeLimit = true;
    return;
  }

  if (!state.visitedHashes.insert(walk.accessibility.hash(element)).second) return;
  ++state.visitedCount;

  platform::Accessibility& ax = walk.accessibility;
  ElementReading r = readElement(ax, element);
  const std::optional<Rect>& frame = r.frame;

  // What the person cannot see is left out with everything inside it.
  if (r.states && r.states->visible && !r.states->showing) {
    if (common::tracing()) common::trace("walk", "left with its subtree, not showing: " + describe(r));
    return;
  }
  const bool sized = frame && frame->width > kFilterExemptSize && frame->height > kFilterExemptSize;
  if (sized && finite(*frame) && !meets(*frame, visibleArea)) {
    if (common::tracing()) common::trace("walk", "left with its subtree, outside the visible area: " + describe(r));
    return;
  }

  const int self = static_cast<int>(state.elements.size());
  state.elements.push_back({parent, r.role, frame, false});
  // A row or cell the person sees marks its list (directly above, or above a row group).
  if (r.role == Role::Row || r.role == Role::Cell) {
    for (int up = parent, level = 0; up >= 0 && level < 2; up = state.elements[up].parent, ++level) {
      if (isListRole(state.elements[up].role)) {
        if (r.role == Role::Row) state.elements[up].holdsRows = true;
        state.elements[up].holdsEntries = true;
        break;
      }
    }
  }

  bool listed = !r.title.empty() || !r.desc.empty() || !r.val.empty();
  if (sized && !walk.webDocument) {
    // Right of the column: neither the element nor anything inside it is read further.
    if (frame->minX() > walk.listRightEdge) {
      if (common::tracing()) common::trace("walk", "left with its subtree, right of the column: " + describe(r));
      return;
    }
    // Straddling the column (a window-wide container): skip the element, keep its children.
    if (listed && frame->midX() > walk.listRightEdge + kCentreAllowance) {
      listed = false;
      if (common::tracing()) common::trace("walk", "left, its centre beyond the column: " + describe(r));
    }
  }

  if (frame && !walk.webDocument && !state.paneFound &&
      isChatListPane(r.role, *frame, walk.windowFrame, walk.listRightEdge)) {
    state.paneFound = true;
    walk.listRightEdge = frame->maxX();
    if (common::tracing()) common::trace("walk", "the chat list's pane, the column ends at its right edge: " + describe(r));
  }

  if (listed) {
    if (common::tracing()) common::trace("walk", "kept: " + describe(r));
    ReaderItem item;
    item.role = r.role ? std::string(outputRoleName(*r.role)) : std::string();
    item.title = clipText(r.title, kItemTextLength);
    item.desc = clipText(r.desc, kItemTextLength);
    item.val = clipText(r.val, kItemTextLength);
    if (frame) item.geometry = itemGeometry(*frame, walk.windowFrame);
    state.items.push_back(std::move(item));
    state.itemFrames.push_back(frame);
    state.itemElements.push_back(self);
  }

  auto children = ax.children(element);
  if (!children) return;
  // A scroll area shows its contents only inside its own frame.
  Rect inner = visibleArea;
  if (r.role == Role::ScrollArea && sized && finite(*frame)) inner = intersection(visibleArea, *frame);
  for (size_t i = 0; i < children->size(); ++i) {
    visit(walk, (*children)[i], depth + 1, inner, self);
    if (state.visitedCount >= kMaxVisitedElements) {
      if (i + 1 < children->size()) state.cutShort = true;
      break;
    }
    if (state.pastTimeLimit) break;
  }
}

}  // namespace

namespace {

bool inside(const WalkState& state, int element, int ancestor) {
  for (int at = element; at >= 0; at = state.elements[at].parent) {
    if (at == ancestor) return true;
  }
  return false;
}

bool covers(const Rect& outer, const Rect& inner) {
  return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX() &&
         outer.maxY() >= inner.maxY();
}

void keepItems(WalkState& state, const std::function<bool(size_t)>& keep) {
  size_t kept = 0;
  for (size_t i = 0; i < state.items.size(); ++i) {
    if (!keep(i)) continue;
    if (kept != i) {
      state.items[kept] = std::move(state.items[i]);
      state.itemFrames[kept] = state.itemFrames[i];
      state.itemElements[kept] = state.itemElements[i];
    }
    ++kept;
  }
  state.items.resize(kept);
  state.itemFrames.resize(kept);
  state.itemElements.resize(kept);
}

// Keeps only the chat list's pane of a web document (see walkWindow).
void keepTheChatListsPane(WalkState& state) {
  constexpr double kColumnSlack = 48;  // a pane's padding and border around its list
  int list = -1;
  for (size_t i = 0; i < state.elements.size() && list < 0; ++i) {
    if (state.elements[i].holdsRows) list = static_cast<int>(i);
  }
  if (list < 0) {
    common::trace("walk", "no chat list in the page: nothing of it is listed");
    state.chatListFound = false;
    keepItems(state, [](size_t) { return false; });
    return;
  }
  int pane = list;
  const std::optional<Rect>& listFrame = state.elements[list].frame;
  if (listFrame) {
    for (int up = state.elements[list].parent; up > 0; up = state.elements[up].parent) {
      const std::optional<Rect>& f = state.elements[up].frame;
      if (!f || f->minX() < listFrame->minX() - kColumnSlack || f->maxX() > listFrame->maxX() + kColumnSlack) break;
      pane = up;
    }
    // Drawn over the list: an element met after it, outside its pane, that covers it whole.
    for (size_t j = static_cast<size_t>(list) + 1; j < state.elements.size(); ++j) {
      const std::optional<Rect>& f = state.elements[j].frame;
      if (f && !inside(state, static_cast<int>(j), pane) && covers(*f, *listFrame)) {
        common::trace("walk", "the chat list is covered whole (a dialog, a loading screen): nothing is listed");
        keepItems(state, [](size_t) { return false; });
        return;
      }
    }
  }
  keepItems(state, [&](size_t i) {
    bool kept = inside(state, state.itemElements[i], pane);
    if (!kept && common::tracing()) {
      common::trace("walk", "dropped, outside the chat list's pane: " + state.items[i].role + " " + state.items[i].title);
    }
    return kept;
  });
}

bool hasSize(const std::optional<Rect>& frame) {
  return frame && finite(*frame) && frame->width > kFilterExemptSize && frame->height > kFilterExemptSize;
}

// Beside each other: sharing some height, and at most a border's width sharing any width.
bool sideBySide(const Rect& a, const Rect& b) {
  constexpr double kBorder = 4;
  const bool sharedHeight = a.minY() < b.maxY() && b.minY() < a.maxY();
  const bool apart = b.minX() >= a.maxX() - kBorder || b.maxX() <= a.minX() + kBorder;
  return sharedHeight && apart;
}

// A pane of its own beside `branch` (which holds the chat list) under `parent`: a split pane's
// other side, or a container that holds a view of its own (a scroll area, a split pane, a
// list, a text view, a page) or is a panel at least half as high as the branch. Controls beside
// the list (a scroll bar, a tool bar, a button) belong to the list's pane.
bool isOtherPane(const VisitedElement& sibling, const VisitedElement& branch, const VisitedElement& parent) {
  if (!hasSize(sibling.frame) || !hasSize(branch.frame) || !sideBySide(*branch.frame, *sibling.frame)) return false;
  const std::optional<Role>& role = sibling.role;
  if (role == Role::ScrollBar || role == Role::Separator) return false;
  if (parent.role == Role::SplitPane) return true;
  if (role == Role::ScrollArea || role == Role::SplitPane || isListRole(role) || role == Role::TextArea ||
      role == Role::WebDocument) {
    return true;
  }
  const bool panel = !role || role == Role::Group || role == Role::Unknown;
  return panel && sibling.frame->height >= branch.frame->height / 2;
}

// The element the column's pane grows from (see walkWindow); -1 when the tree shows none.
int columnAnchor(const WalkState& state, const Rect& windowFrame, double columnEdge) {
  // In the column's left half: a list further right is the conversation's (its messages).
  const double leftHalf = windowFrame.minX() + (columnEdge - windowFrame.minX()) / 2;
  int list = -1;
  for (size_t i = 0; i < state.elements.size(); ++i) {
    const VisitedElement& e = state.elements[i];
    if (!e.holdsEntries || !hasSize(e.frame) || e.frame->minX() > leftHalf) continue;
    if (list < 0 || e.frame->minX() < state.elements[list].frame->minX()) list = static_cast<int>(i);
  }
  if (list >= 0) return list;
  // No list: the side of the first split pane whose sides lie beside each other that is
  // leftmost, where the column begins.
  for (size_t p = 0; p < state.elements.size(); ++p) {
    if (state.elements[p].role != Role::SplitPane) continue;
    int leftmost = -1;
    bool besideAnother = false;
    for (size_t c = p + 1; c < state.elements.size(); ++c) {
      const VisitedElement& child = state.elements[c];
      if (child.parent != static_cast<int>(p) || !hasSize(child.frame)) continue;
      if (leftmost >= 0) {
        besideAnother = besideAnother || sideBySide(*state.elements[leftmost].frame, *child.frame);
        if (child.frame->minX() >= state.elements[leftmost].frame->minX()) continue;
      }
      leftmost = static_cast<int>(c);
    }
    if (besideAnother) return leftmost;
  }
  return -1;
}

// Every pane beside the column's pane, at each level from the anchor up to the window.
std::vector<int> otherPanes(const WalkState& state, int anchor) {
  std::vector<int> panes;
  for (int branch = anchor; branch >= 0 && state.elements[branch].parent >= 0;
       branch = state.elements[branch].parent) {
    const int parent = state.elements[branch].parent;
    for (size_t s = static_cast<size_t>(parent) + 1; s < state.elements.size(); ++s) {
      if (state.elements[s].parent != parent || static_cast<int>(s) == branch) continue;
      if (isOtherPane(state.elements[s], state.elements[branch], state.elements[parent])) {
        panes.push_back(static_cast<int>(s));
      }
    }
  }
  return panes;
}

}  // namespace

void walkWindow(TreeWalk& walk, const Node& window) {
  const double columnEdge = walk.listRightEdge;
  walkElement(walk, window, 0);
  WalkState& state = walk.state;
  if (walk.webDocument) {
    keepTheChatListsPane(state);
    return;
  }
  const int anchor = columnAnchor(state, walk.windowFrame, columnEdge);
  const std::vector<int> panes = anchor >= 0 ? otherPanes(state, anchor) : std::vector<int>{};
  if (!state.paneFound && panes.empty()) return;
  keepItems(state, [&](size_t i) {
    if (state.paneFound && state.itemFrames[i] && beyondEdge(*state.itemFrames[i], walk.listRightEdge)) {
      if (common::tracing()) {
        common::trace("walk", "dropped, beyond the pane's edge: " + state.items[i].role + " " + state.items[i].title);
      }
      return false;
    }
    for (int pane : panes) {
      if (!inside(state, state.itemElements[i], pane)) continue;
      if (common::tracing()) {
        common::trace("walk", "dropped, in another pane than the chat list's: " + state.items[i].role + " " +
                                  state.items[i].title);
      }
      return false;
    }
    return true;
  });
}

}  // namespace rowpeek
