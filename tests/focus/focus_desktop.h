#pragma once
// An in-memory desktop with applications and windows, for the window-focus tests.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace focustest {

using platform::AXNumber;
using platform::AXText;
using platform::Element;
using platform::RunningApplication;
using platform::fake::FakeAccessibility;

struct WindowSpec {
  std::string title;
  std::string subrole = "AXStandardWindow";
  std::string role = "AXWindow";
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
  Element addWindow(pid_t pid, const WindowSpec& wanted) {
    Element window = ax().newElement(wanted.title);
    if (!wanted.role.empty()) FakeAccessibility::set(window, "AXRole", AXText{wanted.role});
    if (!wanted.subrole.empty()) FakeAccessibility::set(window, "AXSubrole", AXText{wanted.subrole});
    FakeAccessibility::set(window, "AXTitle", AXText{wanted.title});
    windows_[pid].push_back(window);
    FakeAccessibility::set(ax().application(pid), "AXWindows", windows_[pid]);
    return window;
  }
  Element addWindow(pid_t pid, const std::string& title) { return addWindow(pid, WindowSpec{title}); }

  // Adds a direct child of the application element with the given role.
  Element addChild(pid_t pid, const std::string& role) {
    Element child = ax().newElement(role);
    FakeAccessibility::set(child, "AXRole", AXText{role});
    children_[pid].push_back(child);
    FakeAccessibility::set(ax().application(pid), "AXChildren", children_[pid]);
    return child;
  }

  static int idOf(const Element& element) { return FakeAccessibility::of(element).id; }

  // Making a window main makes it the only main window of its application, as on a desktop.
  void mainFollowsWrites() {
    ax().onWrite = [this](const platform::fake::AXCall& call) {
      if (call.op != "set" || call.name != "AXMain") return;
      for (auto& [pid, list] : windows_) {
        const bool ofThisApp = std::any_of(list.begin(), list.end(), [&](const Element& w) { return idOf(w) == call.elementId; });
        if (!ofThisApp) continue;
        for (auto& w : list) FakeAccessibility::set(w, "AXMain", AXNumber::boolean(idOf(w) == call.elementId));
      }
    };
  }

  // The write requests (sets and actions) made on one element, as "action AXRaise", "set AXMain 1".
  std::vector<std::string> writesTo(const Element& element) const {
    std::vector<std::string> out;
    for (const auto& call : desktop.accessibility.calls) {
      if (call.elementId != idOf(element)) continue;
      if (call.op == "action") out.push_back("action " + call.name);
      if (call.op == "set") {
        std::string value = "?";
        if (call.value) {
          if (const auto* n = std::get_if<AXNumber>(&*call.value)) value = n->stringValue();
        }
        out.push_back("set " + call.name + " " + value);
      }
    }
    return out;
  }

  // Every write request on any element.
  int writeCount() const {
    int n = 0;
    for (const auto& call : desktop.accessibility.calls) n += (call.op == "set" || call.op == "action") ? 1 : 0;
    return n;
  }

  int callCount(const std::string& op) const {
    int n = 0;
    for (const auto& call : desktop.accessibility.calls) n += call.op == op ? 1 : 0;
    return n;
  }

 private:
  std::map<pid_t, std::vector<Element>> windows_;
  std::map<pid_t, std::vector<Element>> children_;
};

inline const std::vector<std::string> kRaised = {"action AXRaise", "set AXMain 1", "set AXFocused 1"};

}  // namespace focustest
