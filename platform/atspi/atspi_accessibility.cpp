#include "platform/atspi/atspi_accessibility.h"

#include "platform/atspi/atspi_bus.h"
#include "platform/atspi/atspi_documents.h"
#include "platform/atspi/atspi_lists.h"
#include "platform/atspi/atspi_menus.h"
#include "platform/atspi/atspi_node.h"
#include "platform/atspi/atspi_roles.h"
#include "platform/atspi/atspi_windows.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "common/trace.h"
#include "platform/linux/linux_system.h"

namespace platform::linux_impl {

namespace {

constexpr int kLookupTimeoutMs = 1500;

// An open menu, presented as a node of its application.
class MenuPresentation : public NodeRef {
 public:
  explicit MenuPresentation(std::shared_ptr<AtspiNode> node) : menu(std::move(node)) {}
  std::shared_ptr<AtspiNode> menu;
};

// The text of a node, plain: the places of embedded objects (U+FFFC) are not text.
std::string withoutObjectPlaces(const std::string& text) {
  std::string plain;
  for (size_t at = 0, next; at <= text.size(); at = next + 3) {
    next = text.find("\xEF\xBF\xBC", at);
    plain.append(text, at, next == std::string::npos ? std::string::npos : next - at);
    if (next == std::string::npos) break;
  }
  return plain;
}

std::optional<NodeValue> readSource(Source source, AtspiNode& node) {
  switch (source) {
    case Source::Absent:
      return std::nullopt;
    case Source::Name: {
      auto name = node.name();
      return name.ok() ? std::optional<NodeValue>(name.value) : std::nullopt;
    }
    case Source::Description: {
      auto description = node.description();
      return description.ok() ? std::optional<NodeValue>(description.value) : std::nullopt;
    }
    case Source::TextContents:
      if (auto text = node.textContents()) return NodeValue(*text);
      return std::nullopt;
    case Source::NameOrText: {
      auto name = node.name();
      if (name.ok() && !name.value.empty()) return NodeValue(name.value);
      auto text = node.textContents();
      if (!text) return name.ok() ? std::optional<NodeValue>(std::string()) : std::nullopt;
      return NodeValue(withoutObjectPlaces(*text));
    }
    case Source::Checked:
      if (auto states = node.states()) {
        bool on = (*states & (stateBit(ATSPI_STATE_CHECKED) | stateBit(ATSPI_STATE_PRESSED))) != 0;
        return NodeValue(on ? 1.0 : 0.0);
      }
      return std::nullopt;
    case Source::CurrentValue:
      if (auto value = node.currentValue()) return NodeValue(*value);
      return std::nullopt;
  }
  return std::nullopt;
}

// The process no longer runs: no such process, or a zombie.
bool processEnded(pid_t pid) {
  if (pid < 1) return false;
  auto stat = readRegularFile("/proc/" + std::to_string(pid) + "/stat", 4096);
  if (!stat) return true;
  size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return false;
  char state = (*stat)[close + 2];
  return state == 'Z' || state == 'X';
}

std::optional<std::string> textOf(std::optional<NodeValue> value) {
  if (!value) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&*value)) return *text;
  return std::nullopt;
}

class AtspiAccessibility : public Accessibility {
 public:
  explicit AtspiAccessibility(std::shared_ptr<DesktopWindows> desktop) : windows_(std::move(desktop)) {}

  Availability availability() override {
    if (!checked_) {
      checked_ = true;
      bus_ = AtspiBus::connect([this] { return windows_.desktop().announcedBusAddress(); });
      if (!bus_) common::trace("accessibility", "no accessibility bus answers, or its registry does not");
      // Chromium, Electron and Qt join the bus only while the session's switch is on; it is the
      // person's (a screen reader's) to set, so it is only read, and only to say so.
      if (bus_ && common::tracing()) {
        auto on = AtspiBus::statusSwitch();
        common::trace("accessibility", std::string("the session's accessibility switch (org.a11y.Status IsEnabled) is ") +
                                           (!on ? "unknown" : *on ? "on" : "off"));
      }
    }
    return bus_ != nullptr ? Availability::Available : Availability::NoService;
  }

  Node application(pid_t pid) override {
    if (pid < 1 || availability() != Availability::Available) return nullptr;
    std::string busName;
    auto apps = bus_->applications(kLookupTimeoutMs);
    // Every application's process is asked for at once.
    std::vector<PendingCall> asks;
    for (const auto& app : apps) {
      const std::string& name = app.first;
      asks.push_back(bus_->send({DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetConnectionUnixProcessID"},
                                kLookupTimeoutMs,
                                [](DBusMessageIter& iter, const void* c) {
                                  const char* n = static_cast<const std::string*>(c)->c_str();
                                  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &n);
                                },
                                &name));
    }
    for (size_t i = 0; i < asks.size(); ++i) {
      Reply reply = asks[i].wait();
      DBusMessageIter iter;
      if (busName.empty() && reply.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_UINT32) {
        dbus_uint32_t owner = 0;
        dbus_message_iter_get_basic(&iter, &owner);
        if (owner == static_cast<dbus_uint32_t>(pid)) busName = apps[i].first;
      }
    }
    if (busName.empty()) {
      common::trace("accessibility", "process " + std::to_string(pid) + " has no application on the accessibility bus");
    }
    // A process without an accessible application still gets a node: its reads fail, but the
    // window-manager requests (activation) still reach its windows.
    auto session = std::make_shared<AtspiSession>(*bus_, busName, pid);
    session->connectDirectly(kLookupTimeoutMs);
    return session->application();
  }

  void setAnswerTimeout(const Node& application, double seconds) override {
    auto* node = dynamic_cast<AtspiNode*>(application.get());
    if (node == nullptr || !node->isApplication() || !std::isfinite(seconds) || seconds < 0) return;
    node->session().applicationTimeoutMs =
        seconds == 0 ? AtspiSession::kDefaultTimeoutMs : std::max(1, static_cast<int>(std::lround(seconds * 1000.0)));
  }

  void setReadDeadline(const Node& application, double seconds) override {
    auto* node = dynamic_cast<AtspiNode*>(application.get());
    if (node == nullptr || !node->isApplication() || !std::isfinite(seconds)) return;
    const auto wait = std::chrono::duration<double>(std::max(0.0, std::min(seconds, 86400.0)));
    node->session().setReadDeadline(std::chrono::steady_clock::now() +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait));
  }

  std::optional<Role> role(const Node& n) override {
    if (dynamic_cast<MenuPresentation*>(n.get()) != nullptr) return Role::Menu;
    AtspiNode* node = element(n);
    if (node == nullptr) return std::nullopt;
    if (node->isApplication()) return Role::Application;
    auto read = readableRole(*node);
    if (!read || !read->ok()) return std::nullopt;
    if (read->value == ATSPI_ROLE_MENU) {
      // AT-SPI's menu under the menu bar is the bar's item.
      if (auto parent = node->parent()) {
        auto parentRole = parent->role();
        if (parentRole.ok() && parentRole.value == ATSPI_ROLE_MENU_BAR) return Role::MenuBarItem;
      }
    }
    return roleMapping(read->value).role;
  }

  std::optional<std::string> title(const Node& n) override {
    AtspiNode* node = anyNode(n);
    if (node == nullptr) return std::nullopt;
    if (node->isApplication()) {
      Reading reading(node->session());
      auto name = node->name();
      return name.ok() ? std::optional<std::string>(name.value) : std::nullopt;
    }
    auto mapping = textMapping(*node);
    return mapping ? textOf(readSource(mapping->title, *node)) : std::nullopt;
  }

  std::optional<std::string> description(const Node& n) override {
    AtspiNode* node = element(n);
    if (node == nullptr) node = menuNode(n);
    if (node == nullptr || node->isApplication()) return std::nullopt;
    auto mapping = textMapping(*node);
    return mapping ? textOf(readSource(mapping->description, *node)) : std::nullopt;
  }

  std::optional<NodeValue> value(const Node& n) override {
    AtspiNode* node = anyNode(n);
    if (node == nullptr || node->isApplication()) return std::nullopt;
    auto mapping = textMapping(*node);
    return mapping ? readSource(mapping->value, *node) : std::nullopt;
  }

  std::optional<Rect> frame(const Node& n) override {
    AtspiNode* node = anyNode(n);
    if (node == nullptr || node->isApplication() || !readableRole(*node)) return std::nullopt;
    auto extents = node->extents();
    if (!extents.ok()) return std::nullopt;
    return extents.value;
  }

  std::optional<NodeStates> states(const Node& n) override {
    AtspiNode* node = anyNode(n);
    if (node == nullptr || node->isApplication() || !readableRole(*node)) return std::nullopt;
    auto bits = node->states();
    if (!bits) return std::nullopt;
    auto has = [&](AtspiStateType s) { return (*bits & stateBit(s)) != 0; };
    NodeStates out;
    out.visible = has(ATSPI_STATE_VISIBLE);
    // GTK 4 never says "showing": its widgets not shown are hidden (absent) already.
    out.showing = has(ATSPI_STATE_SHOWING) || node->session().unallocatedHidden();
    out.focused = has(ATSPI_STATE_FOCUSED);
    out.selected = has(ATSPI_STATE_SELECTED);
    out.checked = has(ATSPI_STATE_CHECKED) || has(ATSPI_STATE_PRESSED);
    return out;
  }

  std::optional<std::vector<Node>> children(const Node& n) override {
    AtspiNode* node = anyNode(n);
    if (node == nullptr) return std::nullopt;
    if (node->isApplication()) return windows(n);
    // A hidden view is absent, as on a desktop that leaves it out of the tree: a long list's
    // hidden child, handed out before it was read, answers nothing.
    if (node->hidden()) return std::nullopt;
    auto children = shownChildren(*node);
    if (!children.ok()) return std::nullopt;
    return nodes(children.value);
  }

  bool stoppedAnswering(const Node& n) override {
    AtspiNode* node = anyNode(n);
    if (node == nullptr) return false;
    // Gone is stopped too: an application that ended mid-read answers its reads with errors
    // at once, not with silence.
    return node->session().unresponsive || processEnded(node->session().pid());
  }

  pid_t process(const Node& n) override {
    AtspiNode* node = anyNode(n);
    return node != nullptr ? node->session().pid() : 0;
  }

  size_t hash(const Node& n) override {
    AtspiNode* node = anyNode(n);
    // An object that could not be found has no path: it is only itself.
    if (node == nullptr || node->path().empty()) return std::hash<const void*>()(n.get());
    // The application's bus name plus the object path names one object.
    const size_t bus = std::hash<std::string>()(node->session().busName());
    return bus ^ (std::hash<std::string>()(node->path()) + 0x9e3779b97f4a7c15ull + (bus << 6) + (bus >> 2));
  }

  std::vector<Node> windows(const Node& application) override {
    auto* app = dynamic_cast<AtspiNode*>(application.get());
    if (app == nullptr || !app->isApplication()) return {};
    Reading reading(app->session());
    ReadError error = ReadError::Ok;
    std::vector<Node> list;
    for (auto& m : windows_.windowsOf(*app, error)) list.push_back(m.frame);
    return list;
  }

  Node frontWindow(const Node& application) override {
    auto* app = dynamic_cast<AtspiNode*>(application.get());
    if (app == nullptr || !app->isApplication()) return nullptr;
    Reading reading(app->session());
    auto main = windows_.mainWindow(*app);
    return main ? main->frame : nullptr;
  }

  Node shownDocument(const Node& window) override {
    auto* frame = dynamic_cast<AtspiNode*>(window.get());
    if (frame == nullptr || frame->isApplication()) return nullptr;
    Reading reading(frame->session());
    return linux_impl::shownDocument(*frame);
  }

  std::vector<Node> openMenus(const Node& application) override {
    auto* app = dynamic_cast<AtspiNode*>(application.get());
    if (app == nullptr || !app->isApplication()) return {};
    Reading reading(app->session());
    std::vector<Node> list;
    for (auto& menu : linux_impl::openMenus(*app, windows_.desktop())) {
      list.push_back(std::make_shared<MenuPresentation>(std::move(menu)));
    }
    return list;
  }

  bool activateWindow(const Node& window) override {
    auto* node = dynamic_cast<AtspiNode*>(window.get());
    if (node == nullptr || node->isApplication()) return false;
    auto role = roleOf(*node);
    return role.ok() && isWindowRole(role.value) && windows_.activateFrame(*node);
  }

  bool activateApplication(const Node& application) override {
    auto* app = dynamic_cast<AtspiNode*>(application.get());
    if (app == nullptr || !app->isApplication()) return false;
    auto main = windows_.mainWindow(*app);
    if (main && main->client) return windows_.activate(main->client->window);
    return windows_.activateTopWindowOf(app->session().pid());
  }

 private:
  // While an application's own answers are read (its windows, its open menus, its document),
  // the reads behind them are bounded by the application's time-out.
  struct Reading {
    AtspiSession& session;
    explicit Reading(AtspiSession& s) : session(s) { ++session.readingApplication; }
    ~Reading() { --session.readingApplication; }
  };

  static AtspiNode* element(const Node& n) { return dynamic_cast<AtspiNode*>(n.get()); }
  static AtspiNode* menuNode(const Node& n) {
    auto* menu = dynamic_cast<MenuPresentation*>(n.get());
    return menu != nullptr ? menu->menu.get() : nullptr;
  }
  static AtspiNode* anyNode(const Node& n) {
    AtspiNode* node = element(n);
    return node != nullptr ? node : menuNode(n);
  }

  // The role, unless the node is hidden (absent) or gone or not answering: then nothing of it
  // can be read. Other failures leave the role unknown and cost only the role.
  static std::optional<Answer<uint32_t>> readableRole(AtspiNode& node) {
    if (node.hidden()) return std::nullopt;
    auto read = roleOf(node);
    if (read.error == ReadError::Gone || read.error == ReadError::NotAnswering) return std::nullopt;
    return read;
  }

  // Where the node's texts come from; nothing when none can be read. Nothing of an object
  // without a box shows (Firefox names a row it has not laid out yet after the one label it
  // knows of it): it shows no text; what it holds is read as usual.
  static const RoleMapping* textMapping(AtspiNode& node) {
    auto read = readableRole(node);
    if (!read || node.unboxed()) return nullptr;
    return &roleMapping(read->ok() ? read->value : static_cast<uint32_t>(ATSPI_ROLE_UNKNOWN));
  }

  AtspiWindows windows_;
  bool checked_ = false;
  std::unique_ptr<AtspiBus> bus_;
};

}  // namespace

std::unique_ptr<Accessibility> makeAtspiAccessibility(std::shared_ptr<DesktopWindows> desktop) {
  return std::make_unique<AtspiAccessibility>(std::move(desktop));
}

}  // namespace platform::linux_impl
