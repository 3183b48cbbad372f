#include <algorithm>
#include <deque>
#include <vector>

#include "platform/linux/cairo_painter.h"
#include "platform/wayland/layer_panel.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/wayland/wayland_screens.h"

namespace platform::wayland_impl {

using linux_impl::releaseDrawingCaches;

namespace {

// The application on a compositor with the layer shell: outputs as screens, layer surfaces as
// panels, and the wait on the compositor's connection as the run loop.
class WaylandApplication : public Application, public LayerStack {
 public:
  WaylandApplication(std::shared_ptr<WaylandConnection> wl, Clock& clock, ClickSource clickSource)
      : wl_(std::move(wl)), clock_(clock), screens_(wl_), clickSource_(std::move(clickSource)) {
    wl_->onPointerPress = [this](wl_surface* surface, double x, double y) { pressed(surface, x, y); };
  }
  ~WaylandApplication() override {
    wl_->onPointerPress = nullptr;
    stack_.clear();
    panels_.clear();
    wl_->flush();
    releaseDrawingCaches();
  }

  void setActivationPolicy(ActivationPolicy) override {}
  void finishLaunching() override { wl_->flush(); }
  void yieldActivationToApplication(const RunningApplication&) override {}

  std::vector<std::shared_ptr<Screen>> screens() override { return screens_.screens(); }

  std::shared_ptr<Panel> createPanel(const std::string& name, Rect contentRect) override {
    auto panel = std::make_shared<LayerPanel>(wl_, screens_, *this, name, contentRect);
    panels_.push_back(panel);
    return panel;
  }

  void runUntilDate(double deadline) override {
    for (;;) {
      const double left = deadline - clock_.absoluteTime();
      serve(std::max(0.0, left));
      // A wait that reached the deadline is the last pass: another would find nothing new.
      if (left <= 0 || clock_.absoluteTime() >= deadline) return;
    }
  }

  std::optional<AppEvent> nextEventUntilDate(double deadline) override {
    for (;;) {
      if (!events_.empty()) {
        AppEvent e = events_.front();
        events_.pop_front();
        return e;
      }
      double left = deadline - clock_.absoluteTime();
      if (left <= 0) return std::nullopt;
      serve(left);
    }
  }

  HandlerExit sendEvent(const AppEvent& event) override {
    for (auto& p : panels_) {
      if (p->windowId() == event.windowId) return dispatchMouseEvent(*p, event);
    }
    return std::nullopt;
  }

  void raised(LayerPanel& panel) override {
    std::erase(stack_, &panel);
    stack_.push_back(&panel);
  }
  void removed(LayerPanel& panel) override { std::erase(stack_, &panel); }
  std::vector<const LayerPanel*> above(const LayerPanel& panel) const override {
    std::vector<const LayerPanel*> out;
    bool found = false;
    for (const LayerPanel* p : stack_) {
      if (found && p->isShown()) out.push_back(p);
      if (p == &panel) found = true;
    }
    return out;
  }

 private:
  // One pass of the run loop: paint what needs it, then wait for and hand out what came.
  void serve(double wait) {
    for (auto& p : panels_) p->displayIfNeeded();
    wl_->dispatch(wait);
    for (auto& p : panels_) p->displayIfNeeded();
    wl_->flush();
  }

  // A left press on one of the panels that take clicks becomes an application event; its
  // provenance is what the input side can vouch for at this moment.
  void pressed(wl_surface* surface, double x, double y) {
    for (auto& p : panels_) {
      if (!p->owns(surface) || p->clickThrough()) continue;
      const Point location = p->contentPoint(surface, x, y);
      InputOrigin origin = clickSource_ ? clickSource_() : InputOrigin::unknown("no input side to vouch for it");
      events_.push_back(AppEvent{AppEvent::Kind::LeftMouseDown, p->windowId(), location, std::move(origin)});
      return;
    }
  }

  std::shared_ptr<WaylandConnection> wl_;
  Clock& clock_;
  WaylandScreens screens_;
  ClickSource clickSource_;
  std::vector<std::shared_ptr<LayerPanel>> panels_;
  std::vector<LayerPanel*> stack_;  // bottom to top
  std::deque<AppEvent> events_;
};

}  // namespace

std::unique_ptr<Application> makeWaylandApplication(std::shared_ptr<WaylandConnection> wl, Clock& clock,
                                                    ClickSource clickSource) {
  if (!wl || wl->layerShell() == nullptr) return nullptr;
  return std::make_unique<WaylandApplication>(std::move(wl), clock, std::move(clickSource));
}

}  // namespace platform::wayland_impl
