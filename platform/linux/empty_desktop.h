#pragma once
// The desktop services as a desktop with nothing on it: no screen, no applications, no
// accessibility, no input tap. Used where no display can be reached.
#include <memory>

#include "platform/platform.h"

namespace platform::linux_impl {

// A panel that only keeps its state; nothing is shown anywhere.
class OffscreenPanel : public Panel {
 public:
  explicit OffscreenPanel(Rect frame) : frame_(frame) {}
  void orderFrontRegardless() override { visible_ = true; }
  void orderOut() override { visible_ = false; }
  void setFrame(Rect f, bool) override { frame_ = f; }
  void setFrameOrigin(Point o) override { frame_.x = o.x; frame_.y = o.y; }
  Rect frame() const override { return frame_; }
  bool isVisible() const override { return visible_; }

 private:
  Rect frame_;
  bool visible_ = false;
};

class EmptyApplication : public Application {
 public:
  explicit EmptyApplication(Clock& clock, Processes& processes) : clock_(clock), processes_(processes) {}
  void setActivationPolicy(ActivationPolicy) override {}
  void finishLaunching() override {}
  void yieldActivationToApplication(const RunningApplication&) override {}
  std::vector<std::shared_ptr<Screen>> screens() override { return {}; }
  std::shared_ptr<Panel> createPanel(Rect contentRect, unsigned, int, bool) override {
    return std::make_shared<OffscreenPanel>(contentRect);
  }
  void runUntilDate(double deadline) override;
  std::optional<AppEvent> nextEventUntilDate(double deadline) override;
  HandlerExit sendEvent(const AppEvent&) override { return std::nullopt; }

 private:
  Clock& clock_;
  Processes& processes_;
};

class EmptyInput : public Input {
 public:
  std::shared_ptr<InputWatch> watchInput(InputKinds, InputListener) override { return nullptr; }
  // Counters that never saw input.
  double secondsSinceInput(InputKinds) override { return 1.0e9; }
  bool postKey(pid_t, Key, bool) override { return false; }
};

// No display or compositor: no desktop whose trees could be read.
class EmptyAccessibility : public Accessibility {
 public:
  Availability availability() override { return Availability::NoDisplay; }
  Node application(pid_t) override { return nullptr; }
  void setAnswerTimeout(const Node&, double) override {}
  std::optional<Role> role(const Node&) override { return std::nullopt; }
  std::optional<std::string> title(const Node&) override { return std::nullopt; }
  std::optional<std::string> description(const Node&) override { return std::nullopt; }
  std::optional<NodeValue> value(const Node&) override { return std::nullopt; }
  std::optional<Rect> frame(const Node&) override { return std::nullopt; }
  std::optional<NodeStates> states(const Node&) override { return std::nullopt; }
  std::optional<std::vector<Node>> children(const Node&) override { return std::nullopt; }
  bool stoppedAnswering(const Node&) override { return false; }
  pid_t process(const Node&) override { return 0; }
  size_t hash(const Node& n) override { return std::hash<const void*>()(n.get()); }
  std::vector<Node> windows(const Node&) override { return {}; }
  Node frontWindow(const Node&) override { return nullptr; }
  Node shownDocument(const Node&) override { return nullptr; }
  std::vector<Node> openMenus(const Node&) override { return {}; }
  bool activateWindow(const Node&) override { return false; }
  bool activateApplication(const Node&) override { return false; }
};

class EmptyWorkspace : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
  std::vector<RunningApplication> runningApplications() override { return {}; }
  bool activateWithOptions(const RunningApplication&, unsigned) override { return false; }
};

}  // namespace platform::linux_impl
