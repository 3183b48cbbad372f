#pragma once
// An application's open menus. A toolkit lists a menu under the item or control that opens it,
// or under a pop-up window of its own, not under the application; the programs see each open
// menu as a child of the application, as their desktop shows it.
#include <memory>
#include <vector>

#include "platform/atspi/atspi_node.h"
#include "platform/atspi/desktop_windows.h"

namespace platform::linux_impl {

// Menus of the application that are open now; looked for only while the process has a pop-up
// on screen.
std::vector<std::shared_ptr<AtspiNode>> openMenus(AtspiNode& app, DesktopWindows& desktop);

}  // namespace platform::linux_impl
