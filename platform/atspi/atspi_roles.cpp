#include "platform/atspi/atspi_roles.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <array>

namespace platform::linux_impl {

namespace {

using S = Source;

// One row per AT-SPI role. Where the choice is not obvious, the comment says why.
constexpr RoleMapping kTable[] = {
    {ATSPI_ROLE_APPLICATION, "AXApplication", nullptr, S::Name, S::Description, S::Absent},
    // A frame is a decorated top-level window: the standard window of its application.
    {ATSPI_ROLE_FRAME, "AXWindow", "AXStandardWindow", S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_DIALOG, "AXWindow", "AXDialog", S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_ALERT, "AXWindow", "AXDialog", S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_FILE_CHOOSER, "AXWindow", "AXDialog", S::Name, S::Description, S::Absent},
    // Toolkits use it for pop-ups and tooltips, never for a document window.
    {ATSPI_ROLE_WINDOW, "AXWindow", "AXUnknown", S::Name, S::Description, S::Absent},
    // A label's text is its name; static text carries its text as its value and has no title.
    {ATSPI_ROLE_LABEL, "AXStaticText", nullptr, S::Absent, S::Description, S::Name},
    {ATSPI_ROLE_STATIC, "AXStaticText", nullptr, S::Absent, S::Description, S::Name},
    {ATSPI_ROLE_CAPTION, "AXStaticText", nullptr, S::Absent, S::Description, S::Name},
    {ATSPI_ROLE_HEADING, "AXHeading", nullptr, S::Name, S::Description, S::Absent},
    // Editable text: the typed text is the value; the name is only a label for it.
    {ATSPI_ROLE_ENTRY, "AXTextField", nullptr, S::Absent, S::Description, S::TextContents},
    {ATSPI_ROLE_TEXT, "AXTextArea", nullptr, S::Absent, S::Description, S::TextContents},
    {ATSPI_ROLE_PARAGRAPH, "AXTextArea", nullptr, S::Absent, S::Description, S::TextContents},
    // A secret is never read out.
    {ATSPI_ROLE_PASSWORD_TEXT, "AXTextField", "AXSecureTextField", S::Absent, S::Description, S::Absent},
    {ATSPI_ROLE_PUSH_BUTTON, "AXButton", nullptr, S::Name, S::Description, S::Absent},
    // A toggle button is a check box that looks like a button: value 1 while pressed.
    {ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox", "AXToggle", S::Name, S::Description, S::Checked},
    {ATSPI_ROLE_CHECK_BOX, "AXCheckBox", nullptr, S::Name, S::Description, S::Checked},
    {ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton", nullptr, S::Name, S::Description, S::Checked},
    {ATSPI_ROLE_MENU_BAR, "AXMenuBar", nullptr, S::Name, S::Description, S::Absent},
    // AT-SPI's menu is the item that opens a submenu (a menu-bar item when its parent is the
    // menu bar); the submenu, when it is open, is presented as an AXMenu of the application.
    {ATSPI_ROLE_MENU, "AXMenuItem", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_POPUP_MENU, "AXMenu", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_MENU_ITEM, "AXMenuItem", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_LIST, "AXList", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_LIST_BOX, "AXList", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TABLE, "AXTable", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TREE_TABLE, "AXOutline", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TREE, "AXOutline", nullptr, S::Name, S::Description, S::Absent},
    // A list item is a row of its list; its texts are its children's.
    {ATSPI_ROLE_LIST_ITEM, "AXRow", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TABLE_ROW, "AXRow", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TREE_ITEM, "AXRow", nullptr, S::Name, S::Description, S::Absent},
    // A table cell shows text: like a label, that text is its value.
    {ATSPI_ROLE_TABLE_CELL, "AXCell", nullptr, S::Absent, S::Description, S::NameOrText},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, "AXButton", "AXSortButton", S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_COLUMN_HEADER, "AXButton", "AXSortButton", S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_SCROLL_PANE, "AXScrollArea", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_SCROLL_BAR, "AXScrollBar", nullptr, S::Absent, S::Description, S::CurrentValue},
    {ATSPI_ROLE_SLIDER, "AXSlider", nullptr, S::Name, S::Description, S::CurrentValue},
    {ATSPI_ROLE_SPIN_BUTTON, "AXIncrementor", nullptr, S::Name, S::Description, S::CurrentValue},
    {ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator", nullptr, S::Name, S::Description, S::CurrentValue},
    {ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator", nullptr, S::Name, S::Description, S::CurrentValue},
    {ATSPI_ROLE_COMBO_BOX, "AXPopUpButton", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_PAGE_TAB, "AXRadioButton", "AXTabButton", S::Name, S::Description, S::Absent},
    // An image says what it shows in its description, as a screen reader speaks it.
    {ATSPI_ROLE_IMAGE, "AXImage", nullptr, S::Absent, S::Name, S::Absent},
    {ATSPI_ROLE_ICON, "AXImage", nullptr, S::Absent, S::Name, S::Absent},
    {ATSPI_ROLE_LINK, "AXLink", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_TOOL_BAR, "AXToolbar", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_SEPARATOR, "AXSplitter", nullptr, S::Absent, S::Description, S::Absent},
    {ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_DOCUMENT_FRAME, "AXWebArea", nullptr, S::Name, S::Description, S::Absent},
    // Plain containers: groups. Their name, rarely set, is their title.
    {ATSPI_ROLE_FILLER, "AXGroup", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_PANEL, "AXGroup", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_VIEWPORT, "AXGroup", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_SECTION, "AXGroup", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_GROUPING, "AXGroup", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_FORM, "AXGroup", nullptr, S::Name, S::Description, S::Absent},
    {ATSPI_ROLE_STATUS_BAR, "AXGroup", nullptr, S::Name, S::Description, S::Absent},
};

constexpr RoleMapping kUnknown{ATSPI_ROLE_UNKNOWN, "AXUnknown", nullptr, S::Name, S::Description, S::Absent};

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
