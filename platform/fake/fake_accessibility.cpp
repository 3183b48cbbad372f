#include <algorithm>

#include "platform/fake/fake_desktop.h"

namespace platform::fake {

FakeNode& FakeAccessibility::of(const Node& node) { return *static_cast<FakeNode*>(node.get()); }

Availability FakeAccessibility::availability() {
  ++availabilityChecks;
  return available;
}

std::shared_ptr<FakeNode> FakeAccessibility::newNode(const std::string& name) {
  auto e = std::make_shared<FakeNode>();
  e->id = nextId_++;
  e->name = name;
  return e;
}

std::shared_ptr<FakeNode> FakeAccessibility::applicationNode(pid_t pid) {
  auto it = apps_.find(pid);
  if (it != apps_.end()) return it->second;
  auto e = newNode("app " + std::to_string(pid));
  e->pid = pid;
  e->role = Role::Application;
  apps_[pid] = e;
  return e;
}

FakeNode* FakeAccessibility::asked(const std::string& op, const Node& node) {
  if (!node) return nullptr;
  calls.push_back({op, of(node).id, 0});
  if (onRead) onRead(calls.back());
  return &of(node);
}

Node FakeAccessibility::application(pid_t pid) {
  if (available != Availability::Available) return nullptr;
  auto e = applicationNode(pid);
  calls.push_back({"application", e->id, 0});
  return e;
}

void FakeAccessibility::setAnswerTimeout(const Node& application, double seconds) {
  if (!application) return;
  of(application).answerTimeout = seconds;
  calls.push_back({"timeout", of(application).id, seconds});
}

std::optional<Role> FakeAccessibility::role(const Node& node) {
  auto* e = asked("role", node);
  return e ? e->role : std::nullopt;
}

std::optional<std::string> FakeAccessibility::title(const Node& node) {
  auto* e = asked("title", node);
  return e ? e->title : std::nullopt;
}

std::optional<std::string> FakeAccessibility::description(const Node& node) {
  auto* e = asked("description", node);
  return e ? e->description : std::nullopt;
}

std::optional<NodeValue> FakeAccessibility::value(const Node& node) {
  auto* e = asked("value", node);
  return e ? e->value : std::nullopt;
}

std::optional<Rect> FakeAccessibility::frame(const Node& node) {
  auto* e = asked("frame", node);
  return e ? e->frame : std::nullopt;
}

std::optional<NodeStates> FakeAccessibility::states(const Node& node) {
  auto* e = asked("states", node);
  return e ? e->states : std::nullopt;
}

std::optional<std::vector<Node>> FakeAccessibility::children(const Node& node) {
  auto* e = asked("children", node);
  return e ? e->children : std::nullopt;
}

bool FakeAccessibility::stoppedAnswering(const Node& node) { return node && of(node).stopped; }

pid_t FakeAccessibility::process(const Node& node) { return node ? of(node).pid : 0; }

size_t FakeAccessibility::hash(const Node& node) {
  if (!node) return 0;
  FakeNode& e = of(node);
  return e.hashOverride.value_or(static_cast<size_t>(e.id) * 2654435761u);
}

std::vector<Node> FakeAccessibility::windows(const Node& application) {
  auto* e = asked("windows", application);
  return e ? e->windows : std::vector<Node>{};
}

Node FakeAccessibility::frontWindow(const Node& application) {
  auto* e = asked("frontWindow", application);
  return e ? e->frontWindow : nullptr;
}

Node FakeAccessibility::shownDocument(const Node& window) {
  auto* e = asked("shownDocument", window);
  return e ? e->document : nullptr;
}

std::vector<Node> FakeAccessibility::openMenus(const Node& application) {
  auto* e = asked("openMenus", application);
  return e ? e->openMenus : std::vector<Node>{};
}

bool FakeAccessibility::activateWindow(const Node& window) {
  if (!window) return false;
  calls.push_back({"activateWindow", of(window).id, 0});
  if (onAction) onAction(calls.back());
  return actionResult;
}

bool FakeAccessibility::activateApplication(const Node& application) {
  if (!application) return false;
  calls.push_back({"activateApplication", of(application).id, 0});
  if (onAction) onAction(calls.back());
  return actionResult;
}

int FakeAccessibility::count(const std::string& op) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const FakeCall& c) { return c.op == op; }));
}

int FakeAccessibility::count(const std::string& op, const Node& node) const {
  int id = node ? of(node).id : 0;
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const FakeCall& c) { return c.op == op && c.nodeId == id; }));
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication() {
  ++frontmostQueries;
  return frontmost;
}

std::vector<RunningApplication> FakeWorkspace::runningApplications() { return running; }

bool FakeWorkspace::activateWithOptions(const RunningApplication& app, unsigned options) {
  activations.emplace_back(app, options);
  if (onActivate) onActivate(app);
  return true;
}

}  // namespace platform::fake
