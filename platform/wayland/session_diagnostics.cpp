#include "platform/wayland/session_diagnostics.h"

#include <cstdlib>

#include "platform/wayland/wayland_screens.h"

namespace platform::wayland_impl {

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class SessionDiagnostics : public Diagnostics {
 public:
  SessionDiagnostics(std::unique_ptr<Diagnostics> desktop, std::function<SessionFacts()> session)
      : desktop_(std::move(desktop)), session_(std::move(session)) {}
  DisplayFacts display(const std::vector<std::string>& ewmhNames) override { return desktop_->display(ewmhNames); }
  AccessibilityBusFacts accessibilityBus() override { return desktop_->accessibilityBus(); }
  KernelInputFacts kernelInput() override { return desktop_->kernelInput(); }
  ScaleFacts scale() override { return desktop_->scale(); }
  RemoteDesktopFacts remoteDesktop() override { return desktop_->remoteDesktop(); }
  SessionFacts session() override { return session_ ? session_() : SessionFacts{}; }

 private:
  std::unique_ptr<Diagnostics> desktop_;
  std::function<SessionFacts()> session_;
};

}  // namespace

std::unique_ptr<Diagnostics> withSession(std::unique_ptr<Diagnostics> desktop, std::function<SessionFacts()> session) {
  return std::make_unique<SessionDiagnostics>(std::move(desktop), std::move(session));
}


SessionFacts waylandSessionFacts(const std::shared_ptr<WaylandConnection>& wl, std::string inputSignal) {
  SessionFacts facts;
  facts.type = "wayland";
  facts.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
  facts.layerShell = wl->layerShell() != nullptr;
  facts.inputSignal = std::move(inputSignal);
  facts.wantedOutput = environmentValue("WATCHPANE_OUTPUT");
  for (const WaylandOutput* o : WaylandScreens(wl).ordered()) {
    const LayoutRect r = logicalRect(*o);
    if (r.width <= 0 || r.height <= 0) continue;  // not a screen the overlay would take
    facts.outputs.push_back({o->name, r.width, r.height, o->scale});
  }
  return facts;
}

SessionFacts x11SessionFacts() {
  SessionFacts facts;
  facts.waylandDisplay = environmentValue("WAYLAND_DISPLAY");
  return facts;
}

}  // namespace platform::wayland_impl
