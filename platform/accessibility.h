#pragma once
// The accessibility trees of other applications: accessible nodes read through typed accessors
// (role, title, description, value, frame, states, children, process) and the few actions the
// programs take on them (activate a window or an application). A backend answers each accessor
// from what it asked the application for; it may ask for several nodes' answers at once (a
// walk reads a node's siblings next), so reading a tree in order costs one round trip per
// batch, not per question. Each accessor is a question of its own: a caller asks it once per
// node and keeps the answer.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

#include "platform/geometry.h"

namespace platform {

// A node of another process's tree. Implementations subclass NodeRef; copies share it.
class NodeRef {
 public:
  virtual ~NodeRef() = default;
};
using Node = std::shared_ptr<NodeRef>;

// What a node is, in the programs' words. The backend maps its toolkit's roles onto these.
enum class Role {
  Unknown,
  Application,
  Window,        // a standard (decorated, document) window
  Dialog,        // a dialog or an alert: a window too, not a standard one
  PopupWindow,   // a pop-up or tooltip window
  Label,         // static text: its shown text is its value
  Heading,
  TextField,     // one line of editable text: the typed text is its value
  TextArea,      // editable or document text: its text is its value
  PasswordField, // editable text that is never read out
  Button,
  ToggleButton,  // value 1 while pressed
  CheckBox,      // value 1 while checked
  RadioButton,   // value 1 while chosen
  MenuBar,
  MenuBarItem,
  Menu,          // an open menu
  MenuItem,
  List,
  Table,
  Tree,
  Row,
  Cell,          // its shown text is its value
  ColumnHeader,
  ScrollArea,
  ScrollBar,     // its position is its value
  Slider,
  SpinButton,
  ProgressBar,
  LevelBar,
  ComboBox,
  TabList,
  Tab,
  Image,         // what it shows is its description
  Link,
  Toolbar,
  Separator,
  SplitPane,
  WebDocument,   // a web page's document (a browser tab, a web view)
  Group,         // a plain container
};

// What a node says of itself on screen.
struct NodeStates {
  bool visible = false;   // not hidden by the application
  bool showing = false;   // on screen now: a toolkit that never says so counts every visible node
  bool focused = false;
  bool selected = false;
  bool checked = false;   // checked or pressed
};

// A node's value: its text (typed text, a label's text) or a number (a position, 1/0 for a
// checked control).
using NodeValue = std::variant<std::string, double>;

// Why the accessibility service cannot be used.
enum class Availability {
  Available,
  NoService,  // no accessibility bus answers, or its registry does not
  NoDisplay,  // no display or compositor could be reached: there is no desktop to read
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether the desktop's accessibility service can be used. Where a desktop needs the trees
  // switched on, the backend says here whether they are (it never switches them itself).
  virtual Availability availability() = 0;

  // The node of the application running as the process; null when the service cannot be used.
  // Nodes read through one application node share what was read.
  virtual Node application(pid_t pid) = 0;
  // How long an application may take to answer (seconds; 0: the backend's default).
  virtual void setAnswerTimeout(const Node& application, double seconds) = 0;
  // From `seconds` from now on, reads of the application's nodes give nothing at once, without
  // its counting as stopped: a reader's own time is up. A backend whose reads never wait long
  // may ignore it.
  virtual void setReadDeadline(const Node& /*application*/, double /*seconds*/) {}

  // ---- what a node says; nothing when it cannot be read or has no such thing ----
  virtual std::optional<Role> role(const Node& node) = 0;
  // What the node is called (a window's title, a button's label).
  virtual std::optional<std::string> title(const Node& node) = 0;
  virtual std::optional<std::string> description(const Node& node) = 0;
  // What the node holds or shows (see NodeValue).
  virtual std::optional<NodeValue> value(const Node& node) = 0;
  // Position and size on the desktop, top-left origin.
  virtual std::optional<Rect> frame(const Node& node) = 0;
  virtual std::optional<NodeStates> states(const Node& node) = 0;
  // The node's children as shown, in the tree's one order; hidden views are left out.
  virtual std::optional<std::vector<Node>> children(const Node& node) = 0;
  // Whether the application serving the node stopped answering while it was read: what was
  // read of it before stands, later reads gave nothing.
  virtual bool stoppedAnswering(const Node& node) = 0;
  // The process the node belongs to; 0 when unknown.
  virtual pid_t process(const Node& node) = 0;
  // Equal nodes hash equal.
  virtual size_t hash(const Node& node) = 0;

  // ---- an application's windows ----
  // Its windows, topmost first.
  virtual std::vector<Node> windows(const Node& application) = 0;
  // The window the person works in: the active one while the application is in front, else its
  // topmost window.
  virtual Node frontWindow(const Node& application) = 0;
  // A web document on screen that fills at least half of the window (a browser's current tab,
  // a wrapper's web view): it stands for the window. Null when there is none.
  virtual Node shownDocument(const Node& window) = 0;
  // Its menus that are open now.
  virtual std::vector<Node> openMenus(const Node& application) = 0;

  // ---- actions; false when nothing could be asked ----
  // Raises the window, makes it the application's main window and gives it the focus.
  virtual bool activateWindow(const Node& window) = 0;
  // Brings the application in front (its main window).
  virtual bool activateApplication(const Node& application) = 0;
};

}  // namespace platform
