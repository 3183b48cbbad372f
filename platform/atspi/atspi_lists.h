#pragma once
// A node's children as the programs read them: hidden views left out.
#include <cstdint>
#include <vector>

#include "platform/accessibility.h"
#include "platform/atspi/atspi_node.h"

namespace platform::linux_impl {

// The nodes as the interface's nodes.
std::vector<Node> nodes(const std::vector<std::shared_ptr<AtspiNode>>& list);
// The node's children less those hidden (AtspiNode::hidden). A short list's children are asked
// for together and checked here; a long list's are found only as they are visited, so a hidden
// one among them stays in the list and answers nothing when read.
Answer<std::vector<std::shared_ptr<AtspiNode>>> shownChildren(AtspiNode& node);

}  // namespace platform::linux_impl
