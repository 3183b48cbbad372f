#include "rowpeek/tree_walk.h"

#include <cmath>
#include <cstdio>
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

void walkElement(TreeWalk& walk, const Node& element, int depth) {
  WalkState& state = walk.state;
  if (state.visitedCount >= kMaxVisitedElements || depth > kMaxDepth) return;
  if (!element) return;  // nothing to visit behind an empty reference

  if (!state.visitedHashes.insert(walk.accessibility.hash(element)).second) return;
  ++state.visitedCount;

  platform::Accessibility& ax = walk.accessibility;
  ElementReading r = readElement(ax, element);
  const std::optional<Rect>& frame = r.frame;

  bool listed = !r.title.empty() || !r.desc.empty() || !r.val.empty();
  if (frame && frame->width > kFilterExemptSize && frame->height > kFilterExemptSize) {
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

  if (frame && !state.paneFound && isChatListPane(r.role, *frame, walk.windowFrame, walk.listRightEdge)) {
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
  }

  auto children = ax.children(element);
  if (!children) return;
  for (const Node& child : *children) {
    walkElement(walk, child, depth + 1);
    if (state.visitedCount >= kMaxVisitedElements) break;
  }
}

void walkWindow(TreeWalk& walk, const Node& window) {
  walkElement(walk, window, 0);
  WalkState& state = walk.state;
  if (!state.paneFound) return;
  size_t kept = 0;
  for (size_t i = 0; i < state.items.size(); ++i) {
    if (state.itemFrames[i] && beyondEdge(*state.itemFrames[i], walk.listRightEdge)) {
      if (common::tracing()) common::trace("walk", "dropped, beyond the pane's edge: " + state.items[i].role + " " + state.items[i].title);
      continue;
    }
    if (kept != i) {
      state.items[kept] = std::move(state.items[i]);
      state.itemFrames[kept] = state.itemFrames[i];
    }
    ++kept;
  }
  state.items.resize(kept);
  state.itemFrames.resize(kept);
}

}  // namespace rowpeek
