#pragma once
// How AT-SPI roles and data read as the programs' roles, titles, descriptions and values: the
// one table.
#include <cstdint>

#include "platform/accessibility.h"

namespace platform::linux_impl {

// Where a node's title, description or value comes from.
enum class Source : uint8_t {
  Absent,        // the node has none
  Name,          // the accessible name
  Description,   // the accessible description
  TextContents,  // the whole text of the Text interface
  NameOrText,    // the accessible name, else the Text interface's text (web content keeps a
                 // cell's text there, with no name and no child per text run)
  Checked,       // 1 when checked or pressed, else 0
  CurrentValue,  // the Value interface's current value
};

struct RoleMapping {
  uint32_t atspiRole;
  Role role;
  Source title;
  Source description;
  Source value;
};

// The mapping of an AT-SPI role; roles the table does not name read as Unknown with their
// name as title.
const RoleMapping& roleMapping(uint32_t atspiRole);

// Roles that are windows of an application.
bool isWindowRole(uint32_t atspiRole);
// Roles of list-like containers.
bool isListRole(uint32_t atspiRole);
bool isRowRole(uint32_t atspiRole);
// AT-SPI's menu role: a menu item that opens a submenu, and the submenu itself.
bool isMenuRole(uint32_t atspiRole);
// Roles of the entries of a menu, those that open a submenu included.
bool isMenuItemRole(uint32_t atspiRole);
// Controls that list the items of the menu they open as their own children (a menu button).
bool listsMenuItems(uint32_t atspiRole);
// Containers that hold one page of several, shown only while it is the current one (a
// notebook's tab holds its page).
bool holdsOnePage(uint32_t atspiRole);
// Containers in which no menu is looked for (their content is data, not controls).
bool holdsNoMenus(uint32_t atspiRole);

}  // namespace platform::linux_impl
