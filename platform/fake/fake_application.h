#pragma once
// Screens the test sizes, surfaces that record what the overlay asked of them (frame, alpha,
// showing, click handling), and the application that runs them.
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
  FakePanel(FakeApplication& app, int index, std::string name, Rect contentRect);

  // Every request is logged, then kept as any surface keeps it.
  void setClickThrough(bool v) override;
  void setShadow(bool v) override;
  void setAlpha(double a) override;
  void setContentView(std::shared_ptr<View> view) override;
  void showOnTop() override;
  void hide() override;
  void setFrame(Rect frame) override;
  void setOrigin(Point origin) override;
  Rect frame() const override { return frame_; }
  bool isShown() const override { return shown_ && !covered; }
  double changedByOthersAt() const override { return changedByOthersAt_; }

  int index() const { return index_; }
  const std::string& name() const { return name_; }
  bool shown() const { return shown_; }
  int showOnTopCount = 0;
  int frameCount = 0;  // setFrame calls

  // Test side: another program's window lies above it and stays there whatever the surface
  // asks (a window manager that fights the stacking).
  bool covered = false;
  // Test side: another program changed the surface (moved, hid or restacked it) at this time.
  void changedByOthers(double atAbsolute) { changedByOthersAt_ = atAbsolute; }

 private:
  void log(const std::string& call);
  FakeApplication& app_;
  int index_;
  std::string name_;
  Rect frame_;
  bool shown_ = false;
  double changedByOthersAt_ = 0;
};

class FakeInput;

class FakeApplication : public Application {
 public:
  FakeApplication(FakeClock& clock, FakeInput& input) : clock_(clock), input_(input) {}

  void setActivationPolicy(ActivationPolicy policy) override;
  void finishLaunching() override;
  void yieldActivationToApplication(const RunningApplication& app) override;
  std::vector<std::shared_ptr<Screen>> screens() override;
  std::shared_ptr<Panel> createPanel(const std::string& name, Rect contentRect) override;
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
  std::vector<std::string> log;  // "panel0 showOnTop", "runUntilDate", "nextEvent" ...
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
