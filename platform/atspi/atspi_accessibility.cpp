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

namespace platform::linux_impl {

namespace {

constexpr int kLookupTimeoutMs = 1500;

// An open menu, presented as a direct child of its application.
class MenuPresentation : public ElementRef {
 public:
  explicit MenuPresentation(std::shared_ptr<AtspiNode> node) : menu(std::move(node)) {}
  std::shared_ptr<AtspiNode> menu;
};

AXCopyResult ok(AXValue v) { return axOk(std::move(v)); }
AXCopyResult fail(AXError e) { return axFail(e); }

bool isTrue(const AXValue& value) {
  if (const auto* n = std::get_if<AXNumber>(&value)) return n->kind == AXNumber::Kind::Real ? n->real != 0 : n->integer != 0;
  return false;
}

class AtspiAccessibility : public Accessibility {
 public:
  explicit AtspiAccessibility(std::shared_ptr<DesktopWindows> desktop) : windows_(std::move(desktop)) {}

  bool isProcessTrusted() override {
    if (!checked_) {
      checked_ = true;
      bus_ = AtspiBus::connect([this] { return windows_.desktop().announcedBusAddress(); });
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
        auto main = windows_.mainWindow(*node);
        if (main && main->client) return windows_.activate(main->client->window);
        return windows_.activateTopWindowOf(node->session().pid());
      }
      return AXError::AttributeUnsupported;
    }
    auto role = roleOf(*node);
    if (!role.ok()) return role.error;
    bool window = isWindowRole(role.value);
    if (window && (attribute == "AXMain" || attribute == "AXFocused")) {
      return isTrue(value) ? windows_.activateFrame(*node) : AXError::Success;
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
    if (action == "AXRaise" && isWindowRole(role.value)) return windows_.activateFrame(*node);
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
      auto matches = windows_.windowsOf(app, error);
      if (error != AXError::Success) return fail(error);
      std::vector<Element> list;
      for (auto& m : matches) list.push_back(m.frame);
      return ok(std::move(list));
    }
    if (attribute == "AXChildren" || attribute == "AXChildrenInNavigationOrder") {
      AXError error = AXError::Success;
      auto matches = windows_.windowsOf(app, error);
      if (error != AXError::Success) return fail(error);
      std::vector<Element> list;
      for (auto& m : matches) list.push_back(m.frame);
      for (auto& menu : openMenus(app, windows_.desktop())) list.push_back(std::make_shared<MenuPresentation>(std::move(menu)));
      return ok(std::move(list));
    }
    if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
      auto main = windows_.mainWindow(app);
      if (!main) return fail(AXError::NoValue);
      // A web document that fills the window (a browser's focused tab, a wrapper's web view)
      // stands for it: its frame is the page's, and nothing of the browser's interface is in it.
      if (attribute == "AXFocusedWindow") {
        if (auto document = shownDocument(*main->frame)) return ok(Element(document));
      }
      return ok(Element(main->frame));
    }
    if (attribute == "AXFrontmost") {
      auto active = windows_.desktop().activeWindow();
      bool front = active && windows_.desktop().ownerPid(*active) == app.session().pid();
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
      case Source::NameOrText: {
        auto name = node.name();
        if (name.ok() && !name.value.empty()) return ok(AXText{name.value});
        auto text = node.textContents();
        if (!text) return name.ok() ? ok(AXText{}) : fail(name.error);
        // The places of embedded objects (U+FFFC) are not text.
        std::string plain;
        for (size_t at = 0, next; at <= text->size(); at = next + 3) {
          next = text->find("\xEF\xBF\xBC", at);
          plain.append(*text, at, next == std::string::npos ? std::string::npos : next - at);
          if (next == std::string::npos) break;
        }
        return ok(AXText{plain});
      }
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

  AXCopyResult elementAttribute(AtspiNode& node, const std::string& attribute) {
    // A hidden view is absent, as on a desktop that leaves it out of the tree: a long list's
    // hidden child, handed out before it was read, answers nothing.
    if (node.hidden()) return fail(AXError::InvalidUIElement);
    // AT-SPI has one order of children; a second attribute giving the same list would only make
    // the walk go through every list twice.
    if (attribute == "AXChildren") {
      auto children = shownChildren(node);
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
    if (attribute == "AXTitle" || attribute == "AXDescription" || attribute == "AXValue") {
      // Nothing of an object without a box shows (Firefox names a row it has not laid out yet
      // after the one label it knows of it): it shows no text; what it holds is read as usual.
      if (node.unboxed()) return fail(AXError::NoValue);
      if (attribute == "AXTitle") return textFrom(mapping.title, node);
      if (attribute == "AXDescription") return textFrom(mapping.description, node);
      return textFrom(mapping.value, node);
    }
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
      auto children = shownChildren(node);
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
      auto main = windows_.mainWindow(*app);
      bool isMain = main && main->frame.get() == &node;
      if (attribute == "AXFocused") {
        auto active = windows_.desktop().activeWindow();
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

  AtspiWindows windows_;
  bool checked_ = false;
  std::unique_ptr<AtspiBus> bus_;
};

}  // namespace

std::unique_ptr<Accessibility> makeAtspiAccessibility(std::shared_ptr<DesktopWindows> desktop) {
  return std::make_unique<AtspiAccessibility>(std::move(desktop));
}

}  // namespace platform::linux_impl
