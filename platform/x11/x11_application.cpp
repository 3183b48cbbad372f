#include <algorithm>
#include <string>
#include <vector>

#include "platform/linux/cairo_painter.h"
#include "platform/x11/desktop_services.h"
#include "platform/x11/x11_panel.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_stacking.h"

#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace platform::linux_impl {

namespace {

class X11Application : public Application {
 public:
  X11Application(std::shared_ptr<XConnection> x, Clock& clock)
      : x_(std::move(x)), clock_(clock), screens_(x_), stacking_(x_) {
    Display* d = x_->display();
    XVisualInfo info{};
    host_.x = x_;
    host_.screens = &screens_;
    host_.stacking = &stacking_;
    if (XMatchVisualInfo(d, x_->screenNumber(), 32, TrueColor, &info)) {
      host_.visual = info.visual;
      host_.depth = 32;
      host_.colormap = XCreateColormap(d, x_->root(), info.visual, AllocNone);
    } else {
      // Without an ARGB visual the undrawn parts are cut away by the shape all the same.
      host_.visual = DefaultVisual(d, x_->screenNumber());
      host_.depth = DefaultDepth(d, x_->screenNumber());
      host_.colormap = DefaultColormap(d, x_->screenNumber());
    }
    findOpaqueFormat();
    host_.compositing = &compositing_;
    host_.clock = &clock_;
    if (int shapeError = 0; !XShapeQueryExtension(d, &host_.shapeEvent, &shapeError)) host_.shapeEvent = 0;
    checkCompositor();
    host_.ownership = [this](Window w) {
      X11Panel* p = panelOf(w);
      if (p == nullptr) return X11Stacking::Own::No;
      return p->shows(w) ? X11Stacking::Own::Mapped : X11Stacking::Own::Unmapped;
    };

    x_->addHandler([this](XEvent& ev) {
      stacking_.observe(ev);
      screens_.observe(ev);
      // What another client did to a panel's own windows is undone as it is read.
      if (ev.type == ConfigureNotify || ev.type == UnmapNotify || ev.type == MapNotify || ev.type == PropertyNotify) {
        if (X11Panel* p = panelOf(ev.xany.window)) p->observe(ev);
      } else if (host_.shapeEvent > 0 && ev.type == host_.shapeEvent + ShapeNotify) {
        if (X11Panel* p = panelOf(reinterpret_cast<const XShapeEvent&>(ev).window)) p->observe(ev);
      }
      if (ev.type == Expose) {
        if (X11Panel* p = panelOf(ev.xexpose.window)) {
          p->invalidate();
          return true;
        }
      }
      return false;
    });
    x_->panelForWindow = [this](Window w) -> std::optional<PanelWindowInfo> {
      X11Panel* p = panelOf(w);
      if (p == nullptr) return std::nullopt;
      const auto [left, top] = p->contentOrigin(w);
      return PanelWindowInfo{p->windowId(), p->height(), left, top, p->scale()};
    };
  }

  ~X11Application() override {
    x_->panelForWindow = nullptr;
    panels_.clear();
    releaseDrawingCaches();
  }

  void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
  void finishLaunching() override { XFlush(x_->display()); }
  void yieldActivationToApplication(const RunningApplication&) override {}

  std::vector<std::shared_ptr<Screen>> screens() override { return screens_.screens(); }

  std::shared_ptr<Panel> createPanel(const std::string& name, Rect contentRect) override {
    auto panel = std::make_shared<X11Panel>(host_, name, contentRect);
    panels_.push_back(panel);
    return panel;
  }

  void runUntilDate(double deadline) override {
    for (;;) {
      serve(deadline);
      double left = deadline - clock_.absoluteTime();
      if (left <= 0) return;
      // A wait that ran out at the deadline with nothing readable has nothing to serve: the
      // pass that would follow only costs the tick its system calls.
      if (!x_->waitReadable(left) && clock_.absoluteTime() >= deadline) return;
    }
  }

  std::optional<AppEvent> nextEventUntilDate(double deadline) override {
    for (;;) {
      serve(deadline);
      if (!x_->appEvents.empty()) {
        AppEvent e = x_->appEvents.front();
        x_->appEvents.pop_front();
        return e;
      }
      double left = deadline - clock_.absoluteTime();
      if (left <= 0) return std::nullopt;
      if (!x_->waitReadable(left) && clock_.absoluteTime() >= deadline) return std::nullopt;
    }
  }

  HandlerExit sendEvent(const AppEvent& event) override {
    for (auto& p : panels_) {
      if (p->windowId() == event.windowId) return dispatchMouseEvent(*p, event);
    }
    return std::nullopt;
  }

 private:
  X11Panel* panelOf(Window w) const {
    for (auto& p : panels_) {
      if (p->owns(w)) return p.get();
    }
    return nullptr;
  }

  // The screen's own format, when the painter's images fit it as they are: 24-bit true colour
  // held in 32-bit pixels, red, green and blue where Cairo keeps them.
  void findOpaqueFormat() {
    Display* d = x_->display();
    const int screen = x_->screenNumber();
    Visual* v = DefaultVisual(d, screen);
    if (DefaultDepth(d, screen) != 24 || v == nullptr || v->c_class != TrueColor || v->red_mask != 0xff0000 ||
        v->green_mask != 0xff00 || v->blue_mask != 0xff) {
      return;
    }
    int n = 0;
    bool fits = false;
    if (XPixmapFormatValues* formats = XListPixmapFormats(d, &n)) {
      for (int i = 0; i < n; ++i) {
        if (formats[i].depth == 24) fits = formats[i].bits_per_pixel == 32;
      }
      XFree(formats);
    }
    if (!fits) return;
    host_.opaqueVisual = v;
    host_.opaqueDepth = 24;
    host_.opaqueColormap = DefaultColormap(d, screen);
  }

  // Whether a compositing manager runs, looked at about once a second.
  void checkCompositor() {
    const double now = clock_.absoluteTime();
    if (compositorCheckedAt_ > 0 && now - compositorCheckedAt_ < 1.0 && now >= compositorCheckedAt_) return;
    compositorCheckedAt_ = now;
    const std::string name = "_NET_WM_CM_S" + std::to_string(x_->screenNumber());
    const bool running = XGetSelectionOwner(x_->display(), x_->atom(name.c_str())) != None;
    if (running == compositing_) return;
    compositing_ = running;
    for (auto& p : panels_) p->refreshShape();
  }

  // One pass of the run loop: paint what needs it, read and hand out what X and the other
  // sources sent. X events are taken in batches and the pass ends at the deadline even while
  // more keep coming, so no flood delays a tick; the other sources (the kernel's devices, where
  // the person's input is) are read between batches, so none of it waits behind the flood.
  void serve(double deadline) {
    checkCompositor();
    for (auto& p : panels_) p->displayIfNeeded();
    Display* d = x_->display();
    bool drained = false;
    bool dispatchedAny = false;
    for (;;) {
      x_->serveWaitSources();
      const int dispatched = x_->dispatchPending(kDispatchBatch);
      dispatchedAny = dispatchedAny || dispatched > 0;
      drained = dispatched < kDispatchBatch;
      if (drained || clock_.absoluteTime() >= deadline) break;
    }
    // A dispatch that found no more events flushed before it looked; what was asked after that
    // is what needs flushing. XFlush also reads the connection, a system call each pass.
    const unsigned long flushedUpTo = XNextRequest(d);
    // Once more: what the X events just asked for (a click waiting for its kernel press).
    if (dispatchedAny) x_->serveWaitSources();
    for (auto& p : panels_) p->displayIfNeeded();
    if (!drained || XNextRequest(d) != flushedUpTo) XFlush(d);
  }

  // X events read between two looks at the clock and the other sources.
  static constexpr int kDispatchBatch = 64;

  std::shared_ptr<XConnection> x_;
  Clock& clock_;
  X11Screens screens_;
  X11Stacking stacking_;
  PanelHost host_;
  ActivationPolicy policy_ = ActivationPolicy::Regular;
  bool compositing_ = false;
  double compositorCheckedAt_ = 0;
  std::vector<std::shared_ptr<X11Panel>> panels_;
};

}  // namespace

std::unique_ptr<Application> makeX11Application(std::shared_ptr<XConnection> x, Clock& clock, Processes&) {
  return std::make_unique<X11Application>(std::move(x), clock);
}

}  // namespace platform::linux_impl
