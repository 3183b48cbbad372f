#pragma once
// Screens the test sizes, panels that record frame, alpha, level, order and mouse handling, and the application that runs them.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/fake/fake_drawing.h"
#include "platform/fake/fake_system.h"

namespace platform::fake {

class FakeScreen : public Screen {
 public:
  FakeScreen(Rect frame, Rect visible) : frame_(frame), visible_(visible) {}
  Rect frame() const override {
    ++frameReads;
    return frame_;
  }
  Rect visibleFrame() const override {
    ++visibleFrameReads;
    return visible_;
  }
  mutable int frameReads = 0;
  mutable int visibleFrameReads = 0;
  void set(Rect frame, Rect visible) {
    frame_ = frame;
    visible_ = visible;
  }

 private:
  Rect frame_;
  Rect visible_;
};

class FakeApplication;

class FakePanel : public Panel {
 public:
  FakePanel(FakeApplication& app, int index, Rect contentRect, unsigned styleMask, int backing, bool defer);

  // Every setting is logged, then kept as any panel keeps it.
  void setOpaque(bool v) override;
  void setBackgroundColor(Color c) override;
  void setLevel(int l) override;
  void setSharingType(int t) override;
  void setIgnoresMouseEvents(bool v) override;
  void setHidesOnDeactivate(bool v) override;
  void setHasShadow(bool v) override;
  void setAlphaValue(double a) override;
  void setCollectionBehavior(unsigned b) override;
  void setContentView(std::shared_ptr<View> view) override;
  void orderFrontRegardless() override;
  void orderOut() override;
  void setFrame(Rect frame, bool display) override;
  void setFrameOrigin(Point origin) override;
  Rect frame() const override { return frame_; }
  bool isVisible() const override { return visible_; }

  int index() const { return index_; }
  unsigned styleMask() const { return styleMask_; }
  int backing() const { return backing_; }
  bool deferred() const { return defer_; }
  int orderFrontCount = 0;
  int displayCount = 0;  // setFrame with display

 private:
  void log(const std::string& call);
  FakeApplication& app_;
  int index_;
  unsigned styleMask_;
  int backing_;
  bool defer_;
  Rect frame_;
  bool visible_ = false;
};

class FakeInput;

class FakeApplication : public Application {
 public:
  FakeApplication(FakeClock& clock, FakeInput& input) : clock_(clock), input_(input) {}

  void setActivationPolicy(ActivationPolicy policy) override;
  void finishLaunching() override;
  void yieldActivationToApplication(const RunningApplication& app) override;
  std::vector<std::shared_ptr<Screen>> screens() override;
  std::shared_ptr<Panel> createPanel(Rect contentRect, unsigned styleMask, int backing, bool defer) override;
  void runUntilDate(double absoluteDeadline) override;
  std::optional<AppEvent> nextEventUntilDate(double absoluteDeadline) override;
  HandlerExit sendEvent(const AppEvent& event) override;

  // Test side.
  std::vector<std::shared_ptr<FakeScreen>> screenList;
  std::shared_ptr<FakeScreen> addScreen(Rect frame, Rect visible);
  std::vector<std::shared_ptr<FakePanel>> panels;  // in creation order
  std::optional<ActivationPolicy> activationPolicy;
  bool launched = false;
  std::vector<RunningApplication> yieldedTo;
  std::vector<std::string> log;  // "panel0 setLevel 25", "runUntilDate", "nextEvent" ...
  int runUntilCount = 0;
  int pumpCount = 0;             // nextEventUntilDate calls

  // A left-button press at the given absolute time on a panel, at a point of that panel.
  void queueLeftMouseDown(double atAbsolute, const Panel& panel, Point locationInWindow,
                          std::optional<InputOrigin> origin);
  size_t queuedEvents() const { return queue_.size(); }
  // Called inside every wait, after the clock moved, so a test can act mid-run.
  std::function<void(double now)> onWait;

 private:
  struct Queued {
    double at;
    AppEvent event;
  };
  FakeClock& clock_;
  FakeInput& input_;
  std::deque<Queued> queue_;
};

}  // namespace platform::fake
