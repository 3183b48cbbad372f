#include "platform/wayland/session_diagnostics.h"

namespace platform::wayland_impl {

namespace {

class SessionDiagnostics : public Diagnostics {
 public:
  SessionDiagnostics(std::unique_ptr<Diagnostics> desktop, std::function<SessionFacts()> session)
      : desktop_(std::move(desktop)), session_(std::move(session)) {}
  DisplayFacts display(const std::vector<std::string>& ewmhNames) override { return desktop_->display(ewmhNames); }
  AccessibilityBusFacts accessibilityBus() override { return desktop_->accessibilityBus(); }
  KernelInputFacts kernelInput() override { return desktop_->kernelInput(); }
  ScaleFacts scale() override { return desktop_->scale(); }
  SessionFacts session() override { return session_ ? session_() : SessionFacts{}; }

 private:
  std::unique_ptr<Diagnostics> desktop_;
  std::function<SessionFacts()> session_;
};

}  // namespace

std::unique_ptr<Diagnostics> withSession(std::unique_ptr<Diagnostics> desktop, std::function<SessionFacts()> session) {
  return std::make_unique<SessionDiagnostics>(std::move(desktop), std::move(session));
}

}  // namespace platform::wayland_impl
