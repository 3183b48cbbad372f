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
AXCopyResult rowsOf(AtspiNode& list);
AXCopyResult visibleChildrenOf(AtspiNode& list);

}  // namespace platform::linux_impl
