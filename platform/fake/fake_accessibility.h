#pragma once
// An accessibility tree built in code, with a log of the questions asked of it and the actions
// taken on it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

// A node: what each accessor answers (nothing where unset).
class FakeNode : public NodeRef {
 public:
  int id = 0;
  pid_t pid = 0;
  std::string name;  // for test messages only
  std::optional<Role> role;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<NodeValue> value;
  std::optional<Rect> frame;
  std::optional<NodeStates> states;
  std::optional<std::vector<Node>> children;
  std::optional<size_t> hashOverride;
  // An application's: its windows topmost first, its front window (else none), its open menus.
  std::vector<Node> windows;
  Node frontWindow;
  std::vector<Node> openMenus;
  // A window's: the web document that stands for it.
  Node document;
  double answerTimeout = 0;  // 0: never set
  bool stopped = false;      // its application stopped answering
};

// One question or action: "application", "timeout", "role", "title", "description", "value",
// "frame", "states", "children", "windows", "frontWindow", "shownDocument", "openMenus",
// "activateWindow", "activateApplication".
struct FakeCall {
  std::string op;
  int nodeId = 0;
  double timeout = 0;
};

class FakeAccessibility : public Accessibility {
 public:
  Availability availability() override;
  Node application(pid_t pid) override;
  void setAnswerTimeout(const Node& application, double seconds) override;
  std::optional<Role> role(const Node& node) override;
  std::optional<std::string> title(const Node& node) override;
  std::optional<std::string> description(const Node& node) override;
  std::optional<NodeValue> value(const Node& node) override;
  std::optional<Rect> frame(const Node& node) override;
  std::optional<NodeStates> states(const Node& node) override;
  std::optional<std::vector<Node>> children(const Node& node) override;
  bool stoppedAnswering(const Node& node) override;
  pid_t process(const Node& node) override;
  size_t hash(const Node& node) override;
  std::vector<Node> windows(const Node& application) override;
  Node frontWindow(const Node& application) override;
  Node shownDocument(const Node& window) override;
  std::vector<Node> openMenus(const Node& application) override;
  bool activateWindow(const Node& window) override;
  bool activateApplication(const Node& application) override;

  // Test side: build a tree.
  std::shared_ptr<FakeNode> newNode(const std::string& name = {});
  // The application node for a pid (made on first use; application() returns it).
  std::shared_ptr<FakeNode> applicationNode(pid_t pid);
  static FakeNode& of(const Node& node);

  Availability available = Availability::Available;
  int availabilityChecks = 0;
  std::vector<FakeCall> calls;
  // Result of the actions (true unless set).
  bool actionResult = true;
  // Hook for actions: lets a test model what an action does (raise a window ...).
  std::function<void(const FakeCall&)> onAction;
  // Hook for questions, called before the answer is looked up: lets a tree change while it is read.
  std::function<void(const FakeCall&)> onRead;
  // How many times the question was asked (of any node, or of one).
  int count(const std::string& op) const;
  int count(const std::string& op, const Node& node) const;

 private:
  FakeNode* asked(const std::string& op, const Node& node);

  int nextId_ = 1;
  std::map<pid_t, std::shared_ptr<FakeNode>> apps_;
};

}  // namespace platform::fake
