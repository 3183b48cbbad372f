#include "platform/atspi/atspi_menus.h"

#include <algorithm>

#include "platform/atspi/atspi_roles.h"

namespace platform::linux_impl {

namespace {

// Bound of the search for open menus, in objects.
constexpr size_t kMenuSearchLimit = 2000;

// AT-SPI's menu role names two things. Under a menu bar or a menu it is the item that opens a
// submenu, selected while that submenu is open; anywhere else (in a context menu's pop-up
// window, under a combo box) it is the menu itself, showing while open.
bool isOpenMenu(AtspiNode& node, uint32_t role) {
  auto states = node.states();
  if (!states) return false;
  auto parent = node.parent();
  std::optional<uint32_t> parentRole;
  if (parent) {
    if (auto r = parent->role(); r.ok()) parentRole = r.value;
  }
  bool opensSubmenu = parentRole && (*parentRole == ATSPI_ROLE_MENU_BAR || isMenuRole(*parentRole) ||
                                     listsMenuItems(*parentRole));
  if (opensSubmenu && role == ATSPI_ROLE_MENU) return (*states & stateBit(ATSPI_STATE_SELECTED)) != 0;
  return (*states & stateBit(ATSPI_STATE_SHOWING)) != 0;
}

// A menu button lists the items of its menu as its own children, and the menu has no place of
// its own in the tree: while the button is pressed and its items are on screen, the button
// stands for the open menu.
bool showsItsMenu(AtspiNode& node, uint32_t role) {
  if (!listsMenuItems(role)) return false;
  auto children = node.children();
  if (!children.ok() || children.value.empty()) return false;
  auto& first = children.value.front();
  auto firstRole = first->role();
  if (!firstRole.ok() || !isMenuItemRole(firstRole.value)) return false;
  auto states = node.states();
  if (!states || (*states & (stateBit(ATSPI_STATE_CHECKED) | stateBit(ATSPI_STATE_PRESSED))) == 0) return false;
  auto itemStates = first->states();
  return itemStates && (*itemStates & stateBit(ATSPI_STATE_SHOWING)) != 0;
}

}  // namespace

// Menus of the application that are open now. A toolkit lists a menu under the item or the
// control that opens it, or under a pop-up window of its own, not under the application, so
// they are looked for in its windows, and only when the process has a pop-up window mapped.
std::vector<std::shared_ptr<AtspiNode>> openMenus(AtspiNode& app, DesktopWindows& desktop) {
  std::vector<std::shared_ptr<AtspiNode>> found;
  if (!desktop.hasMappedPopup(app.session().pid())) return found;
  auto top = app.children();
  if (!top.ok()) return found;
  std::vector<std::shared_ptr<AtspiNode>> queue(top.value.begin(), top.value.end());
  for (size_t i = 0; i < queue.size() && i < kMenuSearchLimit; ++i) {
    auto node = queue[i];
    auto role = node->role();
    if (!role.ok()) continue;
    if (isMenuRole(role.value)) {
      // A closed menu's items are off screen, and so is any submenu of theirs.
      if (!isOpenMenu(*node, role.value)) continue;
      found.push_back(node);
    } else if (holdsNoMenus(role.value)) {
      continue;
    } else if (showsItsMenu(*node, role.value)) {
      found.push_back(node);
    }
    auto children = node->children();
    if (children.ok()) {
      size_t room = kMenuSearchLimit > queue.size() ? kMenuSearchLimit - queue.size() : 0;
      size_t take = std::min(room, children.value.size());
      queue.insert(queue.end(), children.value.begin(), children.value.begin() + static_cast<std::ptrdiff_t>(take));
    }
  }
  return found;
}

}  // namespace platform::linux_impl
