#include "platform/x11/x11_panel.h"

#include <algorithm>
#include <cmath>

#include <sstream>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace platform::linux_impl {

namespace {

void writeProperties(const PanelHost& host, Window w);

// The number of the request just sent: the events it causes carry it.
unsigned long lastRequest(Display* d) { return NextRequest(d) - 1; }

Window createWindow(const PanelHost& host, const XRect& r, bool opaque = false) {
  Display* d = host.x->display();
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.colormap = opaque ? host.opaqueColormap : host.colormap;
  a.border_pixel = 0;
  // No background: exposed parts keep what was there until the panel paints them, so nothing
  // flashes black before the first paint.
  a.background_pixmap = None;
  // Its own structure and properties are watched: any client may move, unmap, restack or
  // re-property an override-redirect window, and the panel puts it back.
  a.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask;
  Window w = XCreateWindow(d, host.x->root(), static_cast<int>(r.x), static_cast<int>(r.y),
                           static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), 0,
                           opaque ? host.opaqueDepth : host.depth, InputOutput, opaque ? host.opaqueVisual : host.visual,
                           CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &a);
  writeProperties(host, w);
  // Nothing is drawn yet, so nothing of the window shows.
  XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  XShapeSelectInput(d, w, ShapeNotifyMask);
  return w;
}

// Names and type, so that tools and compositors can tell what the window is.
void writeProperties(const PanelHost& host, Window w) {
  Display* d = host.x->display();
  XClassHint hint{const_cast<char*>("watchpane"), const_cast<char*>("Watchpane")};
  XSetClassHint(d, w, &hint);
  const char title[] = "watchpane overlay";
  XChangeProperty(d, w, host.x->atom("_NET_WM_NAME"), host.x->atom("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title), sizeof(title) - 1);
  long type = static_cast<long>(host.x->atom("_NET_WM_WINDOW_TYPE_NOTIFICATION"));
  XChangeProperty(d, w, host.x->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  long pid = static_cast<long>(::getpid());
  XChangeProperty(d, w, host.x->atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
}

std::string describe(const XRect& r) {
  std::ostringstream s;
  s << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
  return s.str();
}

}  // namespace

void X11Panel::trace(const std::string& what) const {
  if (!common::tracing()) return;
  std::ostringstream s;
  s << name_ << " (window 0x" << std::hex << window_ << std::dec << "): " << what;
  common::trace("surface", s.str());
}

X11Panel::X11Panel(const PanelHost& host, std::string name, Rect contentRect)
    : host_(host),
      name_(std::move(name)),
      window_(createWindow(host, host.screens->toX(contentRect))),
      frame_(contentRect),
      content_(host.screens->toX(contentRect)),
      windowShown_(content_),
      painter_(host.x->display(), window_, host.visual, host.depth, host.screens->scale()) {
  painter_.setEdgeTargets([this](const EdgePieces& layout) { return placeEdges(layout); });
  edgesOpaque_ = wantsOpaqueEdges();
  if (edgesOpaque_) painter_.setEdgeFormat(host_.opaqueVisual, host_.opaqueDepth);
  // Click-through from the start, as every surface is.
  applyInputShape();
  watch_[0] = Watch::since(host_.x->display(), window_);
}

X11Panel::~X11Panel() {
  for (Window w : edges_) {
    if (w) XDestroyWindow(host_.x->display(), w);
  }
  XDestroyWindow(host_.x->display(), window_);
}

bool X11Panel::owns(Window w) const {
  return w != 0 && (w == window_ || std::find(edges_.begin(), edges_.end(), w) != edges_.end());
}

bool X11Panel::shows(Window w) const {
  if (w == 0) return false;
  if (w == window_) return windowMapped_;
  for (size_t k = 0; k < edges_.size(); ++k) {
    if (edges_[k] == w) return edgesMapped_[k];
  }
  return false;
}

std::pair<double, double> X11Panel::contentOrigin(Window w) const {
  for (size_t k = 0; k < edges_.size(); ++k) {
    if (edges_[k] == w && painter_.edgeLayout()) {
      const PixelRect& r = painter_.edgeLayout()->at(k);
      return {static_cast<double>(-r.x), static_cast<double>(-r.y)};
    }
  }
  return {static_cast<double>(margins_.left), static_cast<double>(margins_.top)};
}

std::array<Drawable, 4> X11Panel::placeEdges(const EdgePieces& layout) {
  Display* d = host_.x->display();
  std::array<Drawable, 4> out{};
  for (size_t k = 0; k < edges_.size(); ++k) {
    const PixelRect& r = layout[k];
    // X has no empty windows: an edge with nothing along it keeps a pixel and stays unmapped.
    const XRect want{content_.x + r.x, content_.y + r.y, std::max(1, r.width), std::max(1, r.height)};
    if (edges_[k] == 0) {
      edges_[k] = createWindow(host_, want, edgesOpaque_);
      // In the stacking order the edge windows take the panel window's place, which the
      // overlay's panels keep among themselves from tick to tick.
      XWindowChanges above{};
      above.sibling = window_;
      above.stack_mode = Above;
      XConfigureWindow(d, edges_[k], CWSibling | CWStackMode, &above);
      applyOpacity(edges_[k]);
      applyEdgeInputShape(edges_[k]);
      edgesShown_[k] = want;
      watch_[k + 1] = Watch::since(d, edges_[k]);
    } else if (!(want == edgesShown_[k])) {
      XMoveResizeWindow(d, edges_[k], static_cast<int>(want.x), static_cast<int>(want.y),
                        static_cast<unsigned>(want.width), static_cast<unsigned>(want.height));
      edgesShown_[k] = want;
      watch_[k + 1].configured = lastRequest(d);
    }
    out[k] = edges_[k];
  }
  return out;
}

void X11Panel::showWindows() {
  Display* d = host_.x->display();
  const bool edges = mapped_ && usesEdges();
  for (size_t k = 0; k < edges_.size(); ++k) {
    const bool want = edges && painter_.edgeLayout()->at(k).width > 0 && painter_.edgeLayout()->at(k).height > 0;
    if (edges_[k] == 0 || want == edgesMapped_[k]) continue;
    if (want) {
      XMapWindow(d, edges_[k]);
      watch_[k + 1].mapped = lastRequest(d);
      trace("edge " + std::to_string(k) + " shown at " + describe(edgesShown_[k]));
    } else {
      XUnmapWindow(d, edges_[k]);
      watch_[k + 1].unmapped = lastRequest(d);
    }
    edgesMapped_[k] = want;
  }
  const bool whole = mapped_ && !usesEdges();
  if (whole == windowMapped_) return;
  if (whole) {
    XMapWindow(d, window_);
    watch_[0].mapped = lastRequest(d);
    trace("shown at " + describe(windowRect()));
  } else {
    XUnmapWindow(d, window_);
    watch_[0].unmapped = lastRequest(d);
    trace("hidden");
  }
  windowMapped_ = whole;
}

Rect X11Panel::frame() const {
  if (host_.screens->toX(frame_) == content_) return frame_;
  return host_.screens->toDesktop(content_);
}

XRect X11Panel::windowRect() const {
  return {content_.x - margins_.left, content_.y - margins_.top, content_.width + margins_.left + margins_.right,
          content_.height + margins_.top + margins_.bottom};
}

ShadowMargins X11Panel::wantedMargins() const {
  // Without a compositor the shadow's translucent pixels would show as black.
  if (!hasShadow() || !compositing() || alpha() <= 0) return {};
  return shadowMarginsFor(host_.screens->scale());
}

void X11Panel::setClickThrough(bool through) {
  // Asked every tick: the server hears of it only when it changes.
  if (through == clickThrough()) return;
  Panel::setClickThrough(through);
  applyInputShape();
}

void X11Panel::applyInputShape() {
  Display* d = host_.x->display();
  for (Window w : edges_) {
    if (w) applyEdgeInputShape(w);
  }
  if (clickThrough()) {
    // An empty input region: clicks reach whatever lies below.
    XShapeCombineRectangles(d, window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    shaped(window_);
  } else if (margins_.any()) {
    // The content takes clicks; its shadow lets them through.
    XRectangle r{static_cast<short>(margins_.left), static_cast<short>(margins_.top),
                 static_cast<unsigned short>(content_.width), static_cast<unsigned short>(content_.height)};
    XShapeCombineRectangles(d, window_, ShapeInput, 0, 0, &r, 1, ShapeSet, Unsorted);
    shaped(window_);
  } else {
    XShapeCombineMask(d, window_, ShapeInput, 0, 0, None, ShapeSet);
    shaped(window_);
  }
}

void X11Panel::applyEdgeInputShape(Window w) {
  // Edge windows hold no shadow: the whole window or none of it takes clicks.
  Display* d = host_.x->display();
  if (clickThrough()) {
    XShapeCombineRectangles(d, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  } else {
    XShapeCombineMask(d, w, ShapeInput, 0, 0, None, ShapeSet);
  }
  shaped(w);
}

void X11Panel::setShadow(bool shadow) {
  Panel::setShadow(shadow);
  refreshShape();
}

void X11Panel::setAlpha(double alpha) {
  alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
  const bool wasZero = this->alpha() <= 0;
  Panel::setAlpha(alpha);
  applyOpacity(window_);
  for (Window w : edges_) {
    if (w) applyOpacity(w);
  }
  if (wasZero != (alpha <= 0)) refreshShape();
}

void X11Panel::applyOpacity(Window w) {
  Display* d = host_.x->display();
  Atom opacity = host_.x->atom("_NET_WM_WINDOW_OPACITY");
  if (alpha() >= 1.0) {
    XDeleteProperty(d, w, opacity);
  } else {
    long value = static_cast<long>(std::llround(alpha() * 4294967295.0));
    XChangeProperty(d, w, opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
  }
  if (Watch* watch = watchOf(w)) watch->property = lastRequest(d);
}

bool X11Panel::wantsOpaqueEdges() const { return host_.opaqueVisual != nullptr && !compositing(); }

void X11Panel::remakeEdgesIfNeeded() {
  const bool opaque = wantsOpaqueEdges();
  if (opaque == edgesOpaque_) return;
  edgesOpaque_ = opaque;
  Display* d = host_.x->display();
  // A window's format is fixed when it is made: the edge windows go and come back in the other
  // one at the next paint, where the old ones were.
  for (size_t k = 0; k < edges_.size(); ++k) {
    if (edges_[k]) XDestroyWindow(d, edges_[k]);
    edges_[k] = 0;
    edgesShown_[k] = {};
    edgesMapped_[k] = false;
    edgeShapes_[k] = {};
    watch_[k + 1] = {};
  }
  painter_.setEdgeFormat(opaque ? host_.opaqueVisual : host_.visual, opaque ? host_.opaqueDepth : host_.depth);
  trace(opaque ? "edge windows opaque: no compositor" : "edge windows blended: a compositor runs");
  forced_ = true;
}

void X11Panel::refreshShape() {
  remakeEdgesIfNeeded();
  const ShadowMargins want = wantedMargins();
  if (want != margins_) {
    margins_ = want;
    moveResize(content_);
    applyInputShape();
    forced_ = true;
    displayIfNeeded();
  }
  applyBoundingShape();
}

void X11Panel::applyBoundingShape() {
  // Alpha 0 shows nothing, with or without a compositor.
  static const std::vector<PixelRect> kNothing;
  const bool nothing = alpha() <= 0;
  if (usesEdges()) {
    for (size_t k = 0; k < edges_.size(); ++k) {
      if (edges_[k]) setBoundingShape(edges_[k], edgeShapes_[k], nothing ? kNothing : painter_.edgeShape(static_cast<int>(k)));
    }
  } else {
    setBoundingShape(window_, shape_, nothing ? kNothing : painter_.shape());
  }
}

void X11Panel::setBoundingShape(Window w, ShapeSent& shown, const std::vector<PixelRect>& want) {
  Display* d = host_.x->display();
  if (alpha() > 0 && compositing()) {
    if (!shown.whole) {
      XShapeCombineMask(d, w, ShapeBounding, 0, 0, None, ShapeSet);
      shaped(w);
    }
    shown.whole = true;
    shown.sent = false;
    return;
  }
  if (shown.sent && !shown.whole && want == shown.rects) return;
  shown.whole = false;
  std::vector<XRectangle> rects;
  rects.reserve(want.size());
  for (const PixelRect& r : want) {
    rects.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                     static_cast<unsigned short>(r.height)});
  }
  XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet, Unsorted);
  shaped(w);
  shown.rects = want;
  shown.sent = true;
}

void X11Panel::setContentView(std::shared_ptr<View> view) {
  Panel::setContentView(std::move(view));
  forced_ = true;
}

void X11Panel::paint() {
  DrawList list;
  if (View* content = contentView()) {
    list = recordViewTree(*content);
    content->clearTreeNeedsDisplay();
  }
  painter_.paint(list, static_cast<int>(content_.width), static_cast<int>(content_.height), forced_, margins_);
  forced_ = false;
  // The shape must be right before a window shows; the pixels follow with its exposure.
  applyBoundingShape();
  showWindows();
}

void X11Panel::displayIfNeeded() {
  if (!mapped_) return;  // painted when it is ordered in
  View* content = contentView();
  if (forced_ || (content != nullptr && content->treeNeedsDisplay())) paint();
}

void X11Panel::raise(Window w) {
  if (!host_.stacking) return;
  Display* d = host_.x->display();
  const unsigned long before = NextRequest(d);
  const std::string what = host_.stacking->raiseOverlay(w, host_.ownership);
  if (what.empty()) return;
  // The restack is the last request raiseOverlay sent.
  if (Watch* watch = watchOf(w); watch != nullptr && NextRequest(d) > before) watch->configured = lastRequest(d);
  trace(what);
}

void X11Panel::showOnTop() {
  if (windowMapped_ || !mapped_) raise(window_);
  for (size_t k = 0; k < edges_.size(); ++k) {
    if (edgesMapped_[k]) raise(edges_[k]);
  }
  if (mapped_) return;
  mapped_ = true;
  paint();  // maps the windows it shows in
  forced_ = true;
}

void X11Panel::hide() {
  if (!mapped_) return;
  mapped_ = false;
  showWindows();
}

void X11Panel::moveResize(const XRect& content) {
  content_ = content;
  const XRect target = windowRect();
  if (target == windowShown_) return;
  Display* d = host_.x->display();
  const bool resized = target.width != windowShown_.width || target.height != windowShown_.height;
  if (resized) {
    XMoveResizeWindow(d, window_, static_cast<int>(target.x), static_cast<int>(target.y),
                      static_cast<unsigned>(target.width), static_cast<unsigned>(target.height));
    watch_[0].configured = lastRequest(d);
    forced_ = true;
  } else {
    XMoveWindow(d, window_, static_cast<int>(target.x), static_cast<int>(target.y));
    watch_[0].configured = lastRequest(d);
    // A move alone repaints nothing: the edge windows follow now.
    if (painter_.edgeLayout()) placeEdges(*painter_.edgeLayout());
  }
  windowShown_ = target;
  trace("placed at " + describe(target));
}

void X11Panel::setFrame(Rect frame) {
  frame_ = frame;
  moveResize(host_.screens->toX(frame));
  displayIfNeeded();
}

void X11Panel::setOrigin(Point origin) {
  // The size stays what it is in pixels; only the place follows the point given.
  frame_ = {origin.x, origin.y, frame_.width, frame_.height};
  moveResize(host_.screens->toX(frame_));
}

bool X11Panel::isShown() const {
  const Window w = usesEdges() && edges_[0] ? edges_[0] : window_;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(host_.x->display(), w, &a) || a.map_state != IsViewable) return false;
  // On screen is not enough: nothing of another program's may lie over it.
  return host_.stacking == nullptr || host_.stacking->inPlace(w, host_.ownership);
}

void X11Panel::shaped(Window w) {
  if (Watch* watch = watchOf(w)) watch->shaped = lastRequest(host_.x->display());
}

X11Panel::Watch* X11Panel::watchOf(Window w) {
  for (Watch& watch : watch_) {
    if (w != 0 && watch.window == w) return &watch;
  }
  return nullptr;
}

bool X11Panel::wantsMapped(Window w) const {
  if (w == window_) return windowMapped_;
  for (size_t k = 0; k < edges_.size(); ++k) {
    if (edges_[k] == w) return edgesMapped_[k];
  }
  return false;
}

XRect X11Panel::geometrySent(Window w) const {
  for (size_t k = 0; k < edges_.size(); ++k) {
    if (edges_[k] == w) return edgesShown_[k];
  }
  return windowShown_;
}

void X11Panel::changedByOthers(Window w, const std::string& what) {
  changedByOthersAt_ = host_.clock != nullptr ? host_.clock->absoluteTime() : 0;
  if (common::tracing()) {
    std::ostringstream s;
    s << what << " by another program (window 0x" << std::hex << w << std::dec << "): put back";
    trace(s.str());
  }
}

void X11Panel::observe(const XEvent& ev) {
  Display* d = host_.x->display();
  switch (ev.type) {
    case ConfigureNotify: {
      const XConfigureEvent& c = ev.xconfigure;
      Watch* watch = c.event == c.window ? watchOf(c.window) : nullptr;
      // Older than a request of ours still on its way: that request settles it.
      if (watch == nullptr || c.serial < watch->configured) return;
      const XRect want = geometrySent(c.window);
      const XRect got{c.x, c.y, c.width, c.height};
      if (!(got == want)) {
        XMoveResizeWindow(d, c.window, static_cast<int>(want.x), static_cast<int>(want.y),
                          static_cast<unsigned>(want.width), static_cast<unsigned>(want.height));
        watch->configured = lastRequest(d);
        changedByOthers(c.window, "moved to " + describe(got));
      } else if (c.serial > watch->configured) {
        // Same place, not our request: restacked.
        changedByOthers(c.window, "restacked");
      } else {
        return;
      }
      if (wantsMapped(c.window) && host_.stacking) {
        host_.stacking->forget(c.window);
        raise(c.window);
      }
      return;
    }
    case UnmapNotify: {
      const XUnmapEvent& u = ev.xunmap;
      Watch* watch = u.event == u.window ? watchOf(u.window) : nullptr;
      if (watch == nullptr || !wantsMapped(u.window) || u.serial <= watch->unmapped || u.serial < watch->mapped) return;
      XMapWindow(d, u.window);
      watch->mapped = lastRequest(d);
      changedByOthers(u.window, "hidden");
      if (host_.stacking) {
        host_.stacking->forget(u.window);
        raise(u.window);
      }
      forced_ = true;  // its pixels come back with the exposure
      return;
    }
    case MapNotify: {
      const XMapEvent& m = ev.xmap;
      Watch* watch = m.event == m.window ? watchOf(m.window) : nullptr;
      if (watch == nullptr || wantsMapped(m.window) || m.serial <= watch->mapped || m.serial < watch->unmapped) return;
      XUnmapWindow(d, m.window);
      watch->unmapped = lastRequest(d);
      changedByOthers(m.window, "shown");
      return;
    }
    case PropertyNotify: {
      const XPropertyEvent& p = ev.xproperty;
      Watch* watch = watchOf(p.window);
      if (watch == nullptr || p.serial <= watch->property) return;
      writeProperties(host_, p.window);
      applyOpacity(p.window);
      watch->property = lastRequest(d);
      char* name = XGetAtomName(d, p.atom);
      changedByOthers(p.window, std::string("property ") + (name ? name : "?") + " changed");
      if (name) XFree(name);
      return;
    }
    default: break;
  }
  if (host_.shapeEvent > 0 && ev.type == host_.shapeEvent + ShapeNotify) {
    const auto& e = reinterpret_cast<const XShapeEvent&>(ev);
    Watch* watch = watchOf(e.window);
    if (watch == nullptr || e.serial <= watch->shaped) return;
    // Sent again as the panel has them: what is drawn, and where clicks go.
    shape_ = {};
    for (ShapeSent& edge : edgeShapes_) edge = {};
    applyBoundingShape();
    applyInputShape();
    changedByOthers(e.window, e.kind == ShapeInput ? "input shape changed" : "shape changed");
  }
}

}  // namespace platform::linux_impl
