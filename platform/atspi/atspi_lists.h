#pragma once
// Lists as the programs read them: a list's rows, and the children it shows on screen, read
// with as few requests as a long list allows.
#include <cstdint>
#include <vector>

#include "platform/accessibility.h"
#include "platform/atspi/atspi_node.h"

namespace platform::linux_impl {

inline AXCopyResult axOk(AXValue v) { return {AXError::Success, std::move(v)}; }
inline AXCopyResult axFail(AXError e) { return {e, std::nullopt}; }

// The nodes [first, end) as elements.
std::vector<Element> elements(const std::vector<std::shared_ptr<AtspiNode>>& nodes, size_t first = 0,
                              size_t end = SIZE_MAX);
// The node's children less those hidden (AtspiNode::hidden). A short list's children are asked
// for together and checked here; a long list's are found only as they are visited, so a hidden
// one among them stays in the list and answers nothing when read.
Answer<std::vector<std::shared_ptr<AtspiNode>>> shownChildren(AtspiNode& node);
AXCopyResult rowsOf(AtspiNode& list);
AXCopyResult visibleChildrenOf(AtspiNode& list);

}  // namespace platform::linux_impl
