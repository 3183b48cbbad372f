#include "rowpeek/role_names.h"

namespace rowpeek {

std::string_view outputRoleName(platform::Role role) {
  using platform::Role;
  switch (role) {
    case Role::Unknown: return "AXUnknown";
    case Role::Application: return "AXApplication";
    case Role::Window:
    case Role::Dialog:
    case Role::PopupWindow: return "AXWindow";
    case Role::Label: return "AXStaticText";
    case Role::Heading: return "AXHeading";
    case Role::TextField:
    case Role::PasswordField: return "AXTextField";
    case Role::TextArea: return "AXTextArea";
    case Role::Button:
    case Role::ColumnHeader: return "AXButton";
    case Role::ToggleButton:
    case Role::CheckBox: return "AXCheckBox";
    case Role::RadioButton:
    case Role::Tab: return "AXRadioButton";
    case Role::MenuBar: return "AXMenuBar";
    case Role::MenuBarItem: return "AXMenuBarItem";
    case Role::Menu: return "AXMenu";
    case Role::MenuItem: return "AXMenuItem";
    case Role::List: return "AXList";
    case Role::Table: return "AXTable";
    case Role::Tree: return "AXOutline";
    case Role::Row: return "AXRow";
    case Role::Cell: return "AXCell";
    case Role::ScrollArea: return "AXScrollArea";
    case Role::ScrollBar: return "AXScrollBar";
    case Role::Slider: return "AXSlider";
    case Role::SpinButton: return "AXIncrementor";
    case Role::ProgressBar: return "AXProgressIndicator";
    case Role::LevelBar: return "AXLevelIndicator";
    case Role::ComboBox: return "AXPopUpButton";
    case Role::TabList: return "AXTabGroup";
    case Role::Image: return "AXImage";
    case Role::Link: return "AXLink";
    case Role::Toolbar: return "AXToolbar";
    case Role::Separator: return "AXSplitter";
    case Role::SplitPane: return "AXSplitGroup";
    case Role::WebDocument: return "AXWebArea";
    case Role::Group: return "AXGroup";
  }
  return "AXUnknown";
}

}  // namespace rowpeek
