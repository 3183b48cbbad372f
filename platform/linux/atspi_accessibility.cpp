#include "platform/linux/desktop_services.h"
#include "platform/linux/atspi_bus.h"
#include "platform/linux/atspi_roles.h"
#include "platform/linux/atspi_tree.h"
#include "platform/linux/ewmh_windows.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace platform::linux_impl {

namespace {

constexpr int kLookupTimeoutMs = 1500;
// The raise, main, focused and frontmost requests of one gesture arrive together; the window
// manager gets one activation for them.
constexpr double kOneGestureSec = 0.5;
// Bound of the search for open menus, in objects.
constexpr size_t kMenuSearchLimit = 2000;

uint64_t stateBit(AtspiStateType s) { return uint64_t{1} << static_cast<unsigned>(s); }

// An open menu, presented as a direct child of its application.
class MenuPresentation : public ElementRef {
 public:
  explicit MenuPresentation(std::shared_ptr<AtspiNode> node) : menu(std::move(node)) {}
  std::shared_ptr<AtspiNode> menu;
};

// A top-level client window of the application's process, as the window manager lists it.
struct ClientWindow {
  Window window = None;
  std::string title;
  std::optional<Rect> frame;
  size_t stackIndex = 0;  // bottom first
};

struct WindowMatch {
  std::shared_ptr<AtspiNode> frame;
  std::optional<ClientWindow> client;
};

AXCopyResult ok(AXValue v) { return {AXError::Success, std::move(v)}; }
AXCopyResult fail(AXError e) { return {e, std::nullopt}; }

bool isTrue(const AXValue& value) {
  if (const auto* n = std::get_if<AXNumber>(&value)) return n->kind == AXNumber::Kind::Real ? n->real != 0 : n->integer != 0;
  return false;
}

class AtspiAccessibility : public Accessibility {
 public:
  explicit AtspiAccessibility(std::shared_ptr<XConnection> x) : x_(x), windows_(std::move(x)) {}

  bool isProcessTrusted() override {
    if (!checked_) {
      checked_ = true;
      bus_ = AtspiBus::connect(*x_);
    }
    return bus_ != nullptr;
  }

  Element createApplication(pid_t pid) override {
    if (pid < 1 || !isProcessTrusted()) return nullptr;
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
    // A process without an accessible application still gets an element: its reads fail, but
    // the window-manager requests (frontmost) still reach its windows.
    auto session = std::make_shared<AtspiSession>(*bus_, busName, pid);
    session->connectDirectly(kLookupTimeoutMs);
    return session->application();
  }

  AXError setMessagingTimeout(const Element& element, float seconds) override {
    auto* node = dynamic_cast<AtspiNode*>(element.get());
    if (node == nullptr) return AXError::IllegalArgument;
    if (!std::isfinite(seconds) || seconds < 0) return AXError::IllegalArgument;
    // Only the application object keeps its own time-out; zero means the default.
    if (node->isApplication()) {
      node->session().applicationTimeoutMs =
          seconds == 0 ? AtspiSession::kDefaultTimeoutMs : std::max(1, static_cast<int>(std::lround(seconds * 1000.0)));
    }
    return AXError::Success;
  }

  AXCopyResult copyAttributeValue(const Element& element, const std::string& attribute) override {
    if (!element) return fail(AXError::IllegalArgument);
    if (auto* menu = dynamic_cast<MenuPresentation*>(element.get())) return menuAttribute(*menu, attribute);
    auto* node = dynamic_cast<AtspiNode*>(element.get());
    if (node == nullptr) return fail(AXError::IllegalArgument);
    if (node->isApplication()) return applicationAttribute(*node, attribute);
    return elementAttribute(*node, attribute);
  }

  AXError setAttributeValue(const Element& element, const std::string& attribute, const AXValue& value) override {
    auto* node = dynamic_cast<AtspiNode*>(element.get());
    if (node == nullptr) return element ? AXError::AttributeUnsupported : AXError::IllegalArgument;
    if (node->isApplication()) {
      // Both switch a macOS application's tree on; AT-SPI trees are always on, and the
      // desktop-wide screen-reader switch is left alone.
      if (attribute == "AXEnhancedUserInterface" || attribute == "AXManualAccessibility") return AXError::Success;
      if (attribute == "AXFrontmost") {
        if (!isTrue(value)) return AXError::Success;
        auto main = mainWindow(*node);
        if (main && main->client) return activate(main->client->window);
        return activateTopWindowOf(node->session().pid());
      }
      return AXError::AttributeUnsupported;
    }
    auto role = roleOf(*node);
    if (!role.ok()) return role.error;
    bool window = isWindowRole(role.value);
    if (window && (attribute == "AXMain" || attribute == "AXFocused")) {
      return isTrue(value) ? activateFrame(*node) : AXError::Success;
    }
    if (attribute == "AXFocused") {
      if (!isTrue(value)) return AXError::Success;
      return node->grabFocus() ? AXError::Success : AXError::CannotComplete;
    }
    return AXError::AttributeUnsupported;
  }

  AXError performAction(const Element& element, const std::string& action) override {
    auto* node = dynamic_cast<AtspiNode*>(element.get());
    if (node == nullptr || node->isApplication()) return AXError::ActionUnsupported;
    auto role = roleOf(*node);
    if (!role.ok()) return role.error;
    if (action == "AXRaise" && isWindowRole(role.value)) return activateFrame(*node);
    return AXError::ActionUnsupported;
  }

  size_t hash(const Element& element) override {
    AtspiNode* node = dynamic_cast<AtspiNode*>(element.get());
    if (auto* menu = dynamic_cast<MenuPresentation*>(element.get())) node = menu->menu.get();
    // An object that could not be found has no path: it is only itself.
    if (node == nullptr || node->path().empty()) return std::hash<const void*>()(element.get());
    // The application's bus name plus the object path names one object.
    const size_t bus = std::hash<std::string>()(node->session().busName());
    return bus ^ (std::hash<std::string>()(node->path()) + 0x9e3779b97f4a7c15ull + (bus << 6) + (bus >> 2));
  }

 private:
  // ---- attributes ---------------------------------------------------------------------------

  AXCopyResult applicationAttribute(AtspiNode& app, const std::string& attribute) {
    struct Reading {
      AtspiSession& session;
      explicit Reading(AtspiSession& s) : session(s) { ++session.readingApplication; }
      ~Reading() { --session.readingApplication; }
    } reading(app.session());
    if (attribute == "AXRole") return ok(AXText{"AXApplication"});
    if (attribute == "AXTitle") {
      auto name = app.name();
      return name.ok() ? ok(AXText{name.value}) : fail(name.error);
    }
    if (attribute == "AXWindows") {
      AXError error = AXError::Success;
      auto matches = windowsOf(app, error);
      if (error != AXError::Success) return fail(error);
      std::vector<Element> list;
      for (auto& m : matches) list.push_back(m.frame);
      return ok(std::move(list));
    }
    if (attribute == "AXChildren" || attribute == "AXChildrenInNavigationOrder") {
      AXError error = AXError::Success;
      auto matches = windowsOf(app, error);
      if (error != AXError::Success) return fail(error);
      std::vector<Element> list;
      for (auto& m : matches) list.push_back(m.frame);
      for (auto& menu : openMenus(app)) list.push_back(std::make_shared<MenuPresentation>(std::move(menu)));
      return ok(std::move(list));
    }
    if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
      auto main = mainWindow(app);
      if (!main) return fail(AXError::NoValue);
      return ok(Element(main->frame));
    }
    if (attribute == "AXFrontmost") {
      auto active = windows_.activeWindow();
      bool front = active && windows_.ownerPid(*active) == app.session().pid();
      return ok(AXNumber::boolean(front));
    }
    return fail(AXError::AttributeUnsupported);
  }

  AXCopyResult menuAttribute(MenuPresentation& menu, const std::string& attribute) {
    if (attribute == "AXRole") return ok(AXText{"AXMenu"});
    if (attribute == "AXSubrole" || attribute == "AXMain" || attribute == "AXWindows") {
      return fail(AXError::AttributeUnsupported);
    }
    return elementAttribute(*menu.menu, attribute);
  }

  static AXCopyResult textFrom(Source source, AtspiNode& node) {
    switch (source) {
      case Source::Absent:
        return fail(AXError::AttributeUnsupported);
      case Source::Name: {
        auto name = node.name();
        return name.ok() ? ok(AXText{name.value}) : fail(name.error);
      }
      case Source::Description: {
        auto description = node.description();
        return description.ok() ? ok(AXText{description.value}) : fail(description.error);
      }
      case Source::TextContents:
        if (auto text = node.textContents()) return ok(AXText{*text});
        return fail(AXError::NoValue);
      case Source::Checked:
        if (auto states = node.states()) {
          bool on = (*states & (stateBit(ATSPI_STATE_CHECKED) | stateBit(ATSPI_STATE_PRESSED))) != 0;
          return ok(AXNumber::fromInteger(on ? 1 : 0));
        }
        return fail(AXError::NoValue);
      case Source::CurrentValue:
        if (auto value = node.currentValue()) return ok(AXNumber::fromReal(*value));
        return fail(AXError::NoValue);
    }
    return fail(AXError::Failure);
  }

  // The role as the programs see it: a plain container at the top of an application (Qt's
  // top-level widget) is a window like a frame.
  static Answer<uint32_t> roleOf(AtspiNode& node) {
    auto role = node.role();
    if (role.ok() && role.value == ATSPI_ROLE_FILLER) {
      if (auto parent = node.parent(); parent && parent->isApplication()) role.value = ATSPI_ROLE_FRAME;
    }
    return role;
  }

  static std::vector<Element> elements(const std::vector<std::shared_ptr<AtspiNode>>& nodes, size_t first = 0,
                                       size_t end = SIZE_MAX) {
    end = std::min(end, nodes.size());
    return first < end ? std::vector<Element>(nodes.begin() + static_cast<std::ptrdiff_t>(first),
                                              nodes.begin() + static_cast<std::ptrdiff_t>(end))
                       : std::vector<Element>{};
  }

  static bool meets(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  }

  // A list's rows. A short list's children are all read, so they are filtered by role; a long
  // one's are found only as they are visited, so only the children already known not to be rows
  // are left out: reading every child's role would cost a request per row, visited or not.
  static AXCopyResult rowsOf(AtspiNode& list) {
    auto children = list.children();
    if (!children.ok()) return fail(children.error);
    bool byIndex = list.childrenByIndex();
    std::vector<Element> rows;
    for (const auto& child : children.value) {
      if (byIndex && !child->roleKnown()) {
        rows.push_back(child);
        continue;
      }
      auto role = child->role();
      if (role.ok() && isRowRole(role.value)) rows.push_back(child);
    }
    return ok(std::move(rows));
  }

  // A list's children on screen: those whose extents meet the list's. A long list's children
  // lie in order, one below the other, so the first and last of them that meet the list are
  // found by bisection, with a few requests however long the list.
  static AXCopyResult visibleChildrenOf(AtspiNode& list) {
    auto children = list.children();
    if (!children.ok()) return fail(children.error);
    auto own = list.extents();
    if (!own.ok() || !own.value) return ok(std::vector<Element>{});
    const Rect box = *own.value;
    const auto& nodes = children.value;
    if (!list.childrenByIndex()) {
      std::vector<Element> out;
      for (const auto& child : nodes) {
        auto e = child->extents();
        if (e.ok() && e.value && meets(*e.value, box)) out.push_back(child);
      }
      return ok(std::move(out));
    }
    // First child not wholly above the box, first child wholly below it.
    auto above = [&](size_t i) {
      auto e = nodes[i]->extentsAlone();
      return e.ok() && e.value && e.value->y + e.value->height <= box.y;
    };
    auto below = [&](size_t i) {
      auto e = nodes[i]->extentsAlone();
      return e.ok() && e.value && e.value->y >= box.y + box.height;
    };
    auto partition = [&](size_t lo, const auto& before) {
      size_t hi = nodes.size();
      while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (before(mid)) lo = mid + 1;
        else hi = mid;
      }
      return lo;
    };
    size_t first = partition(0, above);
    size_t end = partition(first, [&](size_t i) { return !below(i); });
    return ok(elements(nodes, first, end));
  }

  AXCopyResult elementAttribute(AtspiNode& node, const std::string& attribute) {
    // AT-SPI has one order of children; a second attribute giving the same list would only make
    // the walk go through every list twice.
    if (attribute == "AXChildren") {
      auto children = node.children();
      return children.ok() ? ok(elements(children.value)) : fail(children.error);
    }
    auto read = roleOf(node);
    // An object whose role cannot be read is gone or not answering; other failures cost only
    // the attribute they would have given.
    if (read.error == AXError::InvalidUIElement || read.error == AXError::CannotComplete) return fail(read.error);
    uint32_t role = read.ok() ? read.value : static_cast<uint32_t>(ATSPI_ROLE_UNKNOWN);
    const RoleMapping& mapping = roleMapping(role);

    if (attribute == "AXRole") {
      if (!read.ok()) return fail(read.error);
      if (role == ATSPI_ROLE_MENU) {
        auto parent = node.parent();
        if (parent) {
          auto parentRole = parent->role();
          if (parentRole.ok() && parentRole.value == ATSPI_ROLE_MENU_BAR) return ok(AXText{"AXMenuBarItem"});
        }
      }
      return ok(AXText{mapping.role});
    }
    if (attribute == "AXSubrole") {
      if (mapping.subrole == nullptr) return fail(AXError::AttributeUnsupported);
      return ok(AXText{mapping.subrole});
    }
    if (attribute == "AXTitle") return textFrom(mapping.title, node);
    if (attribute == "AXDescription") return textFrom(mapping.description, node);
    if (attribute == "AXValue") return textFrom(mapping.value, node);
    if (attribute == "AXPosition" || attribute == "AXSize") {
      auto extents = node.extents();
      if (!extents.ok()) return fail(extents.error);
      if (!extents.value) return fail(AXError::NoValue);
      const Rect& r = *extents.value;
      return attribute == "AXPosition" ? ok(AXPoint{{r.x, r.y}}) : ok(AXSize{{r.width, r.height}});
    }
    if (attribute == "AXRows") {
      if (!isListRole(role)) return fail(AXError::AttributeUnsupported);
      return rowsOf(node);
    }
    if (attribute == "AXVisibleChildren") {
      if (!isListRole(role)) return fail(AXError::AttributeUnsupported);
      return visibleChildrenOf(node);
    }
    if (attribute == "AXContents") {
      if (role != ATSPI_ROLE_SCROLL_PANE) return fail(AXError::AttributeUnsupported);
      auto children = node.children();
      if (!children.ok()) return fail(children.error);
      // A scroll area's contents are what it scrolls, not its scroll bars.
      std::vector<Element> out;
      for (const auto& child : children.value) {
        auto r = child->role();
        if (!(r.ok() && r.value == ATSPI_ROLE_SCROLL_BAR)) out.push_back(child);
      }
      return ok(std::move(out));
    }
    if (isWindowRole(role) && (attribute == "AXMain" || attribute == "AXFocused")) {
      auto app = node.session().application();
      auto main = mainWindow(*app);
      bool isMain = main && main->frame.get() == &node;
      if (attribute == "AXFocused") {
        auto active = windows_.activeWindow();
        isMain = isMain && main->client && active && *active == main->client->window;
      }
      return ok(AXNumber::boolean(isMain));
    }
    if (attribute == "AXFocused") {
      auto states = node.states();
      if (!states) return fail(AXError::NoValue);
      return ok(AXNumber::boolean((*states & stateBit(ATSPI_STATE_FOCUSED)) != 0));
    }
    return fail(AXError::AttributeUnsupported);
  }

  // ---- windows ------------------------------------------------------------------------------

  std::vector<ClientWindow> clientWindowsOf(pid_t pid) {
    std::vector<ClientWindow> out;
    std::vector<Window> stacking = windows_.stackingList();
    for (size_t i = 0; i < stacking.size(); ++i) {
      if (windows_.ownerPid(stacking[i]) != pid) continue;
      out.push_back({stacking[i], windows_.title(stacking[i]).value_or(""), windows_.frame(stacking[i]), i});
    }
    return out;
  }

  // A frame's X window: the client window of the same process whose title equals the frame's
  // name, the nearest in position breaking ties.
  static std::optional<ClientWindow> matchClient(AtspiNode& frame, const std::vector<ClientWindow>& clients) {
    auto name = frame.name();
    if (!name.ok()) return std::nullopt;
    std::vector<const ClientWindow*> candidates;
    for (const auto& c : clients) {
      if (c.title == name.value) candidates.push_back(&c);
    }
    if (candidates.empty()) return std::nullopt;
    const ClientWindow* best = candidates.back();  // topmost when positions do not tell
    auto extents = frame.extents();
    if (extents.ok() && extents.value) {
      double bestDistance = INFINITY;
      for (const ClientWindow* c : candidates) {
        if (!c->frame) continue;
        double d = std::hypot(c->frame->x - extents.value->x, c->frame->y - extents.value->y);
        if (d < bestDistance) {
          bestDistance = d;
          best = c;
        }
      }
    }
    return *best;
  }

  // The application's windows, topmost first; windows without an X counterpart last.
  std::vector<WindowMatch> windowsOf(AtspiNode& app, AXError& error) {
    std::vector<WindowMatch> out;
    auto children = app.children();
    error = children.error;
    if (!children.ok()) return out;
    std::vector<ClientWindow> clients = clientWindowsOf(app.session().pid());
    for (const auto& child : children.value) {
      auto role = roleOf(*child);
      if (!role.ok() || !isWindowRole(role.value)) continue;
      std::optional<ClientWindow> client = matchClient(*child, clients);
      // A pop-up (an open context menu's or a tooltip's window) is no window of the
      // application's: the window manager never lists it.
      if (!client && role.value == ATSPI_ROLE_WINDOW) continue;
      out.push_back({child, client});
    }
    std::stable_sort(out.begin(), out.end(), [](const WindowMatch& a, const WindowMatch& b) {
      if (a.client.has_value() != b.client.has_value()) return a.client.has_value();
      return a.client && a.client->stackIndex > b.client->stackIndex;
    });
    return out;
  }

  // The active window when the application is frontmost, else its topmost window.
  std::optional<WindowMatch> mainWindow(AtspiNode& app) {
    AXError error = AXError::Success;
    auto windows = windowsOf(app, error);
    if (windows.empty()) return std::nullopt;
    if (auto active = windows_.activeWindow()) {
      for (auto& w : windows) {
        if (w.client && w.client->window == *active) return w;
      }
    }
    return windows.front();
  }

  AXError activateFrame(AtspiNode& frame) {
    auto client = matchClient(frame, clientWindowsOf(frame.session().pid()));
    if (!client) return AXError::CannotComplete;
    return activate(client->window);
  }

  AXError activateTopWindowOf(pid_t pid) {
    auto clients = clientWindowsOf(pid);
    if (clients.empty()) return AXError::CannotComplete;
    return activate(clients.back().window);
  }

  AXError activate(Window w) {
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (w == lastActivated_ && now - lastActivatedAt_ < kOneGestureSec) return AXError::Success;
    if (!windows_.requestActivation(w)) return AXError::CannotComplete;
    lastActivated_ = w;
    lastActivatedAt_ = now;
    return AXError::Success;
  }

  // ---- open menus ---------------------------------------------------------------------------

  // Menus of the application that are open now. A toolkit lists a menu under the item or the
  // control that opens it, or under a pop-up window of its own, not under the application, so
  // they are looked for in its windows, and only when the process has a pop-up window mapped.
  std::vector<std::shared_ptr<AtspiNode>> openMenus(AtspiNode& app) {
    std::vector<std::shared_ptr<AtspiNode>> found;
    if (!windows_.hasMappedPopup(app.session().pid())) return found;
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

  // AT-SPI's menu role names two things. Under a menu bar or a menu it is the item that opens a
  // submenu, selected while that submenu is open; anywhere else (in a context menu's pop-up
  // window, under a combo box) it is the menu itself, showing while open.
  static bool isOpenMenu(AtspiNode& node, uint32_t role) {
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
  static bool showsItsMenu(AtspiNode& node, uint32_t role) {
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

  std::shared_ptr<XConnection> x_;
  EwmhWindows windows_;
  bool checked_ = false;
  std::unique_ptr<AtspiBus> bus_;
  Window lastActivated_ = None;
  double lastActivatedAt_ = 0;
};

}  // namespace

std::unique_ptr<Accessibility> makeAtspiAccessibility(std::shared_ptr<XConnection> x) {
  return std::make_unique<AtspiAccessibility>(std::move(x));
}

}  // namespace platform::linux_impl
