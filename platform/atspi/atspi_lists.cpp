#include "platform/atspi/atspi_lists.h"

#include <algorithm>

#include "platform/atspi/atspi_roles.h"

namespace platform::linux_impl {

std::vector<Element> elements(const std::vector<std::shared_ptr<AtspiNode>>& nodes, size_t first, size_t end) {
  end = std::min(end, nodes.size());
  return first < end ? std::vector<Element>(nodes.begin() + static_cast<std::ptrdiff_t>(first),
                                            nodes.begin() + static_cast<std::ptrdiff_t>(end))
                     : std::vector<Element>{};
}

namespace {

bool meets(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

Answer<std::vector<std::shared_ptr<AtspiNode>>> shownChildren(AtspiNode& node) {
  auto children = node.children();
  if (!children.ok() || node.childrenByIndex()) return children;
  for (const auto& child : children.value) child->prefetch();
  std::erase_if(children.value, [](const std::shared_ptr<AtspiNode>& child) { return child->hidden(); });
  return children;
}

// A list's rows. A short list's children are all read, so they are filtered by role; a long
// one's are found only as they are visited, so only the children already known not to be rows
// are left out: reading every child's role would cost a request per row, visited or not.
AXCopyResult rowsOf(AtspiNode& list) {
  auto children = shownChildren(list);
  if (!children.ok()) return axFail(children.error);
  bool byIndex = list.childrenByIndex();
  std::vector<Element> rows;
  for (const auto& child : children.value) {
    if (byIndex && !child->roleKnown()) {
      rows.push_back(child);
      continue;
    }
    auto role = child->role();
    if (role.ok() && isRowRole(role.value)) rows.push_back(child);
  }
  return axOk(std::move(rows));
}

// A list's children on screen: those whose extents meet the list's. A long list's children
// lie in order, one below the other, so the first and last of them that meet the list are
// found by bisection, with a few requests however long the list.
AXCopyResult visibleChildrenOf(AtspiNode& list) {
  auto children = shownChildren(list);
  if (!children.ok()) return axFail(children.error);
  auto own = list.extents();
  if (!own.ok() || !own.value) return axOk(std::vector<Element>{});
  const Rect box = *own.value;
  const auto& nodes = children.value;
  if (!list.childrenByIndex()) {
    std::vector<Element> out;
    for (const auto& child : nodes) {
      auto e = child->extents();
      if (e.ok() && e.value && meets(*e.value, box)) out.push_back(child);
    }
    return axOk(std::move(out));
  }
  // First child not wholly above the box, first child wholly below it.
  auto above = [&](size_t i) {
    auto e = nodes[i]->extentsAlone();
    return e.ok() && e.value && e.value->y + e.value->height <= box.y;
  };
  auto below = [&](size_t i) {
    auto e = nodes[i]->extentsAlone();
    return e.ok() && e.value && e.value->y >= box.y + box.height;
  };
  auto partition = [&](size_t lo, const auto& before) {
    size_t hi = nodes.size();
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (before(mid)) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  size_t first = partition(0, above);
  size_t end = partition(first, [&](size_t i) { return !below(i); });
  return axOk(elements(nodes, first, end));
}

}  // namespace platform::linux_impl
