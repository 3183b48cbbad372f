#pragma once
// An in-memory desktop with applications and windows, for the window-focus tests.
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace focustest {

using platform::Node;
using platform::Role;
using platform::RunningApplication;
using platform::fake::FakeAccessibility;

struct WindowSpec {
  std::string title;
  std::optional<Role> role = Role::Window;  // a standard window
};

class FocusDesktop {
 public:
  platform::fake::FakeDesktop desktop;
  platform::Platform& platform() { return desktop.platform(); }
  FakeAccessibility& ax() { return desktop.accessibility; }

  RunningApplication runApp(pid_t pid, std::optional<std::string> bundle, std::optional<std::string> name = {}) {
    RunningApplication app{pid, std::move(bundle), std::move(name)};
    desktop.workspace.running.push_back(app);
    return app;
  }

  // Adds a window at the end of the application's window list.
  Node addWindow(pid_t pid, const WindowSpec& wanted) {
    auto window = ax().newNode(wanted.title);
    window->role = wanted.role;
    window->title = wanted.title;
    ax().applicationNode(pid)->windows.push_back(window);
    return window;
  }
  Node addWindow(pid_t pid, const std::string& title) { return addWindow(pid, WindowSpec{title}); }

  // Makes the window the application's front window.
  void setFront(pid_t pid, const Node& window) { ax().applicationNode(pid)->frontWindow = window; }

  // Opens a menu of the application.
  Node openMenu(pid_t pid) {
    auto menu = ax().newNode("menu");
    menu->role = Role::Menu;
    ax().applicationNode(pid)->openMenus.push_back(menu);
    return menu;
  }

  static int idOf(const Node& node) { return FakeAccessibility::of(node).id; }

  // The actions taken on one node, as "activateWindow", "activateApplication".
  std::vector<std::string> writesTo(const Node& node) const {
    std::vector<std::string> out;
    for (const auto& call : desktop.accessibility.calls) {
      if (call.nodeId == idOf(node) && call.op.rfind("activate", 0) == 0) out.push_back(call.op);
    }
    return out;
  }

  // Every action on any node.
  int writeCount() const {
    int n = 0;
    for (const auto& call : desktop.accessibility.calls) n += call.op.rfind("activate", 0) == 0 ? 1 : 0;
    return n;
  }

  int callCount(const std::string& op) const { return desktop.accessibility.count(op); }
};

inline const std::vector<std::string> kRaised = {"activateWindow"};

}  // namespace focustest
