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
  void showOnTop() override { visible_ = true; }
  void hide() override { visible_ = false; }
  void setFrame(Rect f) override { frame_ = f; }
  void setOrigin(Point o) override { frame_.x = o.x; frame_.y = o.y; }
  Rect frame() const override { return frame_; }
  bool isShown() const override { return visible_; }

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
  std::shared_ptr<Panel> createPanel(const std::string&, Rect contentRect) override {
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
  std::shared_ptr<EventTap> tapCreate(TapLocation, TapPlacement, TapOptions, uint64_t, TapCallback) override {
    return nullptr;
  }
  std::shared_ptr<RunLoopSource> createRunLoopSource(EventTap&, long) override { return nullptr; }
  void addRunLoopSource(RunLoopSource&, RunLoopMode) override {}
  void tapEnable(EventTap&, bool) override {}
  // Counters that never saw input.
  double secondsSinceLastEventType(EventSourceState, uint32_t) override { return 1.0e9; }
  std::shared_ptr<EventSource> createEventSource(EventSourceState) override { return nullptr; }
  std::optional<KeyEvent> createKeyboardEvent(EventSource*, uint16_t, bool) override { return std::nullopt; }
  void postToPid(pid_t, const KeyEvent&) override {}
};

class EmptyAccessibility : public Accessibility {
 public:
  bool isProcessTrusted() override { return false; }
  Element createApplication(pid_t) override { return nullptr; }
  AXError setMessagingTimeout(const Element&, float) override { return AXError::APIDisabled; }
  AXCopyResult copyAttributeValue(const Element&, const std::string&) override {
    return {AXError::APIDisabled, std::nullopt};
  }
  AXError setAttributeValue(const Element&, const std::string&, const AXValue&) override { return AXError::APIDisabled; }
  AXError performAction(const Element&, const std::string&) override { return AXError::APIDisabled; }
  size_t hash(const Element& e) override { return std::hash<const void*>()(e.get()); }
};

class EmptyWorkspace : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
  std::vector<RunningApplication> runningApplications() override { return {}; }
  bool activateWithOptions(const RunningApplication&, unsigned) override { return false; }
};

}  // namespace platform::linux_impl
