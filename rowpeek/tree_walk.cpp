#include "rowpeek/tree_walk.h"

#include <cmath>
#include <variant>

#include "rowpeek/text_normalisation.h"

namespace rowpeek {

using platform::AXError;
using platform::Element;
using platform::Rect;

namespace {

std::optional<platform::AXValue> readValue(platform::Accessibility& ax, const Element& element,
                                           const std::string& attribute) {
  platform::AXCopyResult result = ax.copyAttributeValue(element, attribute);
  if (result.error != AXError::Success) return std::nullopt;
  return std::move(result.value);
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

bool isChatListPane(const std::string& role, const Rect& frame, const Rect& windowFrame, double listRightEdge) {
  constexpr double kLeftSlack = 8;  // a border or margin at the window's left
  if (frame.maxX() >= listRightEdge || frame.width <= kFilterExemptSize) return false;
  if (frame.minX() < windowFrame.minX() - kLeftSlack) return false;
  if (role == "AXList" || role == "AXTable" || role == "AXOutline") return frame.height >= windowFrame.height / 3;
  return frame.minX() <= windowFrame.minX() + kLeftSlack && frame.height >= windowFrame.height * 0.9 &&
         frame.width >= windowFrame.width / 5;
}

std::string readTextAttribute(platform::Accessibility& ax, const Element& element,
                              const std::string& attribute) {
  auto first = readValue(ax, element, attribute);
  if (first) {
    if (const auto* text = std::get_if<platform::AXText>(&*first)) return cleanText(text->utf8);
  }
  auto second = readValue(ax, element, attribute);
  if (second) {
    if (const auto* number = std::get_if<platform::AXNumber>(&*second)) return number->stringValue();
  }
  return {};
}

std::optional<Rect> readFrame(platform::Accessibility& ax, const Element& element) {
  auto position = readValue(ax, element, "AXPosition");
  if (!position) return std::nullopt;
  auto size = readValue(ax, element, "AXSize");
  if (!size) return std::nullopt;
  const auto* point = std::get_if<platform::AXPoint>(&*position);
  const auto* extent = std::get_if<platform::AXSize>(&*size);
  if (point == nullptr || extent == nullptr) return std::nullopt;
  return Rect{point->point.x, point->point.y, extent->size.width, extent->size.height};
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

void walkElement(TreeWalk& walk, const Element& element, int depth) {
  WalkState& state = walk.state;
  if (state.visitedCount >= kMaxVisitedElements || depth > kMaxDepth) return;
  if (!element) return;  // nothing to visit behind an empty reference

  if (!state.visitedHashes.insert(walk.accessibility.hash(element)).second) return;
  ++state.visitedCount;

  platform::Accessibility& ax = walk.accessibility;
  std::string role = readTextAttribute(ax, element, "AXRole");
  std::string title = readTextAttribute(ax, element, "AXTitle");
  std::string desc = readTextAttribute(ax, element, "AXDescription");
  std::string val = readTextAttribute(ax, element, "AXValue");
  std::optional<Rect> frame = readFrame(ax, element);
  if (frame) frame = standardized(*frame);

  bool listed = !title.empty() || !desc.empty() || !val.empty();
  if (frame && frame->width > kFilterExemptSize && frame->height > kFilterExemptSize) {
    // Right of the column: neither the element nor anything inside it is read further.
    if (frame->minX() > walk.listRightEdge) return;
    // Straddling the column (a window-wide container): skip the element, keep its children.
    if (frame->midX() > walk.listRightEdge + kCentreAllowance) listed = false;
  }

  if (frame && !state.paneFound && isChatListPane(role, *frame, walk.windowFrame, walk.listRightEdge)) {
    state.paneFound = true;
    walk.listRightEdge = frame->maxX();
  }

  if (listed) {
    ReaderItem item;
    item.role = std::move(role);
    item.title = clipText(title, kItemTextLength);
    item.desc = clipText(desc, kItemTextLength);
    item.val = clipText(val, kItemTextLength);
    if (frame) item.geometry = itemGeometry(*frame, walk.windowFrame);
    state.items.push_back(std::move(item));
    state.itemFrames.push_back(frame);
  }

  for (const char* attribute : kChildAttributes) {
    auto value = readValue(ax, element, attribute);
    if (!value) continue;
    const auto* children = std::get_if<std::vector<Element>>(&*value);
    if (children == nullptr) continue;
    for (const Element& child : *children) {
      walkElement(walk, child, depth + 1);
      if (state.visitedCount >= kMaxVisitedElements) break;
    }
  }
}

void walkWindow(TreeWalk& walk, const Element& window) {
  walkElement(walk, window, 0);
  WalkState& state = walk.state;
  if (!state.paneFound) return;
  size_t kept = 0;
  for (size_t i = 0; i < state.items.size(); ++i) {
    if (state.itemFrames[i] && beyondEdge(*state.itemFrames[i], walk.listRightEdge)) continue;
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
