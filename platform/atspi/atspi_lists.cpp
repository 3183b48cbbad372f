#include "platform/atspi/atspi_lists.h"

#include <algorithm>

#include "platform/atspi/atspi_roles.h"

namespace platform::linux_impl {

std::vector<Node> nodes(const std::vector<std::shared_ptr<AtspiNode>>& list) {
  return std::vector<Node>(list.begin(), list.end());
}

Answer<std::vector<std::shared_ptr<AtspiNode>>> shownChildren(AtspiNode& node) {
  auto children = node.children();
  if (!children.ok() || node.childrenByIndex()) return children;
  for (const auto& child : children.value) child->prefetch();
  std::erase_if(children.value, [](const std::shared_ptr<AtspiNode>& child) { return child->hidden(); });
  return children;
}

}  // namespace platform::linux_impl
