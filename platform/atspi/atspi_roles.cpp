#include "platform/atspi/atspi_roles.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <array>

namespace platform::linux_impl {

namespace {

using S = Source;

// One row per AT-SPI role. Where the choice is not obvious, the comment says why.
constexpr RoleMapping kTable[] = {
    {ATSPI_ROLE_APPLICATION, Role::Application, S::Name, S::Description, S::Absent},
    // A frame is a decorated top-level window: the standard window of its application.
    {ATSPI_ROLE_FRAME, Role::Window, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_DIALOG, Role::Dialog, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_ALERT, Role::Dialog, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_FILE_CHOOSER, Role::Dialog, S::Name, S::Description, S::Absent},
    // Toolkits use it for pop-ups and tooltips, never for a document window.
    {ATSPI_ROLE_WINDOW, Role::PopupWindow, S::Name, S::Description, S::Absent},
    // A label's text is its name; static text carries its text as its value and has no title.
    {ATSPI_ROLE_LABEL, Role::Label, S::Absent, S::Description, S::Name},
    {ATSPI_ROLE_STATIC, Role::Label, S::Absent, S::Description, S::Name},
    {ATSPI_ROLE_CAPTION, Role::Label, S::Absent, S::Description, S::Name},
    {ATSPI_ROLE_HEADING, Role::Heading, S::Name, S::Description, S::Absent},
    // Editable text: the typed text is the value; the name is only a label for it.
    {ATSPI_ROLE_ENTRY, Role::TextField, S::Absent, S::Description, S::TextContents},
    {ATSPI_ROLE_TEXT, Role::TextArea, S::Absent, S::Description, S::TextContents},
    {ATSPI_ROLE_PARAGRAPH, Role::TextArea, S::Absent, S::Description, S::TextContents},
    // A secret is never read out.
    {ATSPI_ROLE_PASSWORD_TEXT, Role::PasswordField, S::Absent, S::Description, S::Absent},
    {ATSPI_ROLE_PUSH_BUTTON, Role::Button, S::Name, S::Description, S::Absent},
    // A toggle button is a check box that looks like a button: value 1 while pressed.
    {ATSPI_ROLE_TOGGLE_BUTTON, Role::ToggleButton, S::Name, S::Description, S::Checked},
    {ATSPI_ROLE_CHECK_BOX, Role::CheckBox, S::Name, S::Description, S::Checked},
    {ATSPI_ROLE_RADIO_BUTTON, Role::RadioButton, S::Name, S::Description, S::Checked},
    {ATSPI_ROLE_MENU_BAR, Role::MenuBar, S::Name, S::Description, S::Absent},
    // AT-SPI's menu is the item that opens a submenu (a menu-bar item when its parent is the
    // menu bar); the submenu, when it is open, is presented as an open menu of the application.
    {ATSPI_ROLE_MENU, Role::MenuItem, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_POPUP_MENU, Role::Menu, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_MENU_ITEM, Role::MenuItem, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_CHECK_MENU_ITEM, Role::MenuItem, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_RADIO_MENU_ITEM, Role::MenuItem, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, Role::MenuItem, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_LIST, Role::List, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_LIST_BOX, Role::List, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TABLE, Role::Table, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TREE_TABLE, Role::Tree, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TREE, Role::Tree, S::Name, S::Description, S::Absent},
    // A list item is a row of its list; its texts are its children's.
    {ATSPI_ROLE_LIST_ITEM, Role::Row, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TABLE_ROW, Role::Row, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TREE_ITEM, Role::Row, S::Name, S::Description, S::Absent},
    // A table cell shows text: like a label, that text is its value.
    {ATSPI_ROLE_TABLE_CELL, Role::Cell, S::Absent, S::Description, S::NameOrText},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, Role::ColumnHeader, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_COLUMN_HEADER, Role::ColumnHeader, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_SCROLL_PANE, Role::ScrollArea, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_SCROLL_BAR, Role::ScrollBar, S::Absent, S::Description, S::CurrentValue},
    {ATSPI_ROLE_SLIDER, Role::Slider, S::Name, S::Description, S::CurrentValue},
    {ATSPI_ROLE_SPIN_BUTTON, Role::SpinButton, S::Name, S::Description, S::CurrentValue},
    {ATSPI_ROLE_PROGRESS_BAR, Role::ProgressBar, S::Name, S::Description, S::CurrentValue},
    {ATSPI_ROLE_LEVEL_BAR, Role::LevelBar, S::Name, S::Description, S::CurrentValue},
    {ATSPI_ROLE_COMBO_BOX, Role::ComboBox, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_PAGE_TAB_LIST, Role::TabList, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_PAGE_TAB, Role::Tab, S::Name, S::Description, S::Absent},
    // An image says what it shows in its description, as a screen reader speaks it.
    {ATSPI_ROLE_IMAGE, Role::Image, S::Absent, S::Name, S::Absent},
    {ATSPI_ROLE_ICON, Role::Image, S::Absent, S::Name, S::Absent},
    {ATSPI_ROLE_LINK, Role::Link, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TOOL_BAR, Role::Toolbar, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_SEPARATOR, Role::Separator, S::Absent, S::Description, S::Absent},
    {ATSPI_ROLE_SPLIT_PANE, Role::SplitPane, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_DOCUMENT_WEB, Role::WebDocument, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_DOCUMENT_FRAME, Role::WebDocument, S::Name, S::Description, S::Absent},
    // Plain containers: groups. Their name, rarely set, is their title.
    {ATSPI_ROLE_FILLER, Role::Group, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_PANEL, Role::Group, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_VIEWPORT, Role::Group, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_SECTION, Role::Group, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_GROUPING, Role::Group, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_FORM, Role::Group, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_STATUS_BAR, Role::Group, S::Name, S::Description, S::Absent},
};

constexpr RoleMapping kUnknown{ATSPI_ROLE_UNKNOWN, Role::Unknown, S::Name, S::Description, S::Absent};

constexpr std::array<RoleMapping, ATSPI_ROLE_LAST_DEFINED> buildIndex() {
  std::array<RoleMapping, ATSPI_ROLE_LAST_DEFINED> index{};
  for (auto& slot : index) slot = kUnknown;
  for (const auto& row : kTable) index[row.atspiRole] = row;
  return index;
}

constexpr auto kIndex = buildIndex();

template <size_t N>
bool among(uint32_t role, const AtspiRole (&roles)[N]) {
  return std::find(std::begin(roles), std::end(roles), static_cast<AtspiRole>(role)) != std::end(roles);
}

}  // namespace

const RoleMapping& roleMapping(uint32_t atspiRole) {
  return atspiRole < kIndex.size() ? kIndex[atspiRole] : kUnknown;
}

bool isWindowRole(uint32_t role) {
  static constexpr AtspiRole roles[] = {ATSPI_ROLE_FRAME, ATSPI_ROLE_DIALOG, ATSPI_ROLE_ALERT,
                                        ATSPI_ROLE_FILE_CHOOSER, ATSPI_ROLE_WINDOW};
  return among(role, roles);
}

bool isListRole(uint32_t role) {
  static constexpr AtspiRole roles[] = {ATSPI_ROLE_LIST, ATSPI_ROLE_LIST_BOX, ATSPI_ROLE_TABLE, ATSPI_ROLE_TREE_TABLE,
                                        ATSPI_ROLE_TREE};
  return among(role, roles);
}

bool isRowRole(uint32_t role) {
  static constexpr AtspiRole roles[] = {ATSPI_ROLE_LIST_ITEM, ATSPI_ROLE_TABLE_ROW, ATSPI_ROLE_TREE_ITEM};
  return among(role, roles);
}

bool isMenuRole(uint32_t role) { return role == ATSPI_ROLE_MENU || role == ATSPI_ROLE_POPUP_MENU; }

bool isMenuItemRole(uint32_t role) {
  static constexpr AtspiRole roles[] = {ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM,
                                        ATSPI_ROLE_TEAROFF_MENU_ITEM, ATSPI_ROLE_MENU};
  return among(role, roles);
}

bool listsMenuItems(uint32_t role) { return role == ATSPI_ROLE_TOGGLE_BUTTON; }

bool holdsOnePage(uint32_t role) { return role == ATSPI_ROLE_PAGE_TAB; }

bool holdsNoMenus(uint32_t role) {
  static constexpr AtspiRole roles[] = {ATSPI_ROLE_LIST,  ATSPI_ROLE_LIST_BOX,  ATSPI_ROLE_TABLE,
                                        ATSPI_ROLE_TREE_TABLE, ATSPI_ROLE_TREE, ATSPI_ROLE_TEXT,
                                        ATSPI_ROLE_ENTRY, ATSPI_ROLE_LABEL, ATSPI_ROLE_DOCUMENT_WEB};
  return isListRole(role) || among(role, roles);
}

}  // namespace platform::linux_impl
