#include "platform/wayland/session_clicks.h"

namespace platform::wayland_impl {

namespace {

class SessionVouchedClicks : public Application {
 public:
  SessionVouchedClicks(std::unique_ptr<Application> inner, ClickSource clickSource)
      : inner_(std::move(inner)), clickSource_(std::move(clickSource)) {}

  void setActivationPolicy(ActivationPolicy p) override { inner_->setActivationPolicy(p); }
  void finishLaunching() override { inner_->finishLaunching(); }
  void yieldActivationToApplication(const RunningApplication& a) override { inner_->yieldActivationToApplication(a); }
  std::vector<std::shared_ptr<Screen>> screens() override { return inner_->screens(); }
  std::shared_ptr<Panel> createPanel(const std::string& name, Rect r) override {
    return inner_->createPanel(name, r);
  }
  void runUntilDate(double deadline) override { inner_->runUntilDate(deadline); }
  std::optional<AppEvent> nextEventUntilDate(double deadline) override {
    auto event = inner_->nextEventUntilDate(deadline);
    // What X takes for the person's must be the person's to the session too.
    if (event && event->origin && event->origin->provenance == Provenance::Person) {
      InputOrigin session = clickSource_ ? clickSource_() : InputOrigin::unknown("no input side to vouch for it");
      if (session.provenance != Provenance::Person) event->origin = std::move(session);
    }
    return event;
  }
  HandlerExit sendEvent(const AppEvent& event) override { return inner_->sendEvent(event); }

 private:
  std::unique_ptr<Application> inner_;
  ClickSource clickSource_;
};

}  // namespace

std::unique_ptr<Application> vouchClicksBySession(std::unique_ptr<Application> x11, ClickSource clickSource) {
  return std::make_unique<SessionVouchedClicks>(std::move(x11), std::move(clickSource));
}

}  // namespace platform::wayland_impl
