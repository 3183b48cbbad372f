#pragma once
// How AT-SPI roles and data read as the accessibility names the programs use: the one table.
#include <cstdint>

namespace platform::linux_impl {

// Where an attribute's text or value comes from.
enum class Source : uint8_t {
  Absent,        // the attribute is not offered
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
  const char* role;     // AXRole
  const char* subrole;  // AXSubrole, or nullptr
  Source title;         // AXTitle
  Source description;   // AXDescription
  Source value;         // AXValue
};

// The mapping of an AT-SPI role; roles the table does not name read as AXUnknown with their
// name as title.
const RoleMapping& roleMapping(uint32_t atspiRole);

// Roles that are windows of an application (its AXWindows).
bool isWindowRole(uint32_t atspiRole);
// Roles of list-like containers: their rows are AXRows, the children on screen AXVisibleChildren.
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
