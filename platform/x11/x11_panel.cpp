#include "platform/x11/x11_panel.h"

#include <algorithm>
#include <cmath>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace platform::linux_impl {

namespace {

Window createWindow(const PanelHost& host, const XRect& r) {
  Display* d = host.x->display();
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.colormap = host.colormap;
  a.border_pixel = 0;
  // No background: exposed parts keep what was there until the panel paints them, so nothing
  // flashes black before the first paint.
  a.background_pixmap = None;
  a.event_mask = ExposureMask | StructureNotifyMask;
  Window w = XCreateWindow(d, host.x->root(), static_cast<int>(r.x), static_cast<int>(r.y),
                           static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), 0, host.depth,
                           InputOutput, host.visual,
                           CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &a);

  // Names and type, so that tools and compositors can tell what the window is.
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

  // Nothing is drawn yet, so nothing of the window shows.
  XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  return w;
}

}  // namespace

X11Panel::X11Panel(const PanelHost& host, Rect contentRect)
    : host_(host),
      window_(createWindow(host, host.screens->toX(contentRect))),
      frame_(contentRect),
      content_(host.screens->toX(contentRect)),
      windowShown_(content_),
      painter_(host.x->display(), window_, host.visual, host.depth, host.screens->scale()) {}

X11Panel::~X11Panel() { XDestroyWindow(host_.x->display(), window_); }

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
  if (!hasShadow() || !compositing() || alphaValue() <= 0) return {};
  return shadowMarginsFor(host_.screens->scale());
}

void X11Panel::setIgnoresMouseEvents(bool ignores) {
  Panel::setIgnoresMouseEvents(ignores);
  applyInputShape();
}

void X11Panel::applyInputShape() {
  Display* d = host_.x->display();
  if (ignoresMouseEvents()) {
    // An empty input region: clicks reach whatever lies below.
    XShapeCombineRectangles(d, window_, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  } else if (margins_.any()) {
    // The content takes clicks; its shadow lets them through.
    XRectangle r{static_cast<short>(margins_.left), static_cast<short>(margins_.top),
                 static_cast<unsigned short>(content_.width), static_cast<unsigned short>(content_.height)};
    XShapeCombineRectangles(d, window_, ShapeInput, 0, 0, &r, 1, ShapeSet, Unsorted);
  } else {
    XShapeCombineMask(d, window_, ShapeInput, 0, 0, None, ShapeSet);
  }
}

void X11Panel::setHasShadow(bool shadow) {
  Panel::setHasShadow(shadow);
  refreshShape();
}

void X11Panel::setAlphaValue(double alpha) {
  alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
  const bool wasZero = alphaValue() <= 0;
  Panel::setAlphaValue(alpha);
  Display* d = host_.x->display();
  Atom opacity = host_.x->atom("_NET_WM_WINDOW_OPACITY");
  if (alpha >= 1.0) {
    XDeleteProperty(d, window_, opacity);
  } else {
    long value = static_cast<long>(std::llround(alpha * 4294967295.0));
    XChangeProperty(d, window_, opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
  }
  if (wasZero != (alpha <= 0)) refreshShape();
}

void X11Panel::refreshShape() {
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
  static const std::vector<ShapeRect> kNothing;
  const bool whole = alphaValue() > 0 && compositing();
  if (whole) {
    if (!shownWhole_) XShapeCombineMask(host_.x->display(), window_, ShapeBounding, 0, 0, None, ShapeSet);
    shownWhole_ = true;
    shapeSent_ = false;
    return;
  }
  const std::vector<ShapeRect>& want = alphaValue() <= 0 ? kNothing : painter_.shape();
  if (shapeSent_ && !shownWhole_ && want == shownShape_) return;
  shownWhole_ = false;
  std::vector<XRectangle> rects;
  rects.reserve(want.size());
  for (const ShapeRect& r : want) {
    rects.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.width),
                     static_cast<unsigned short>(r.height)});
  }
  XShapeCombineRectangles(host_.x->display(), window_, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                          ShapeSet, Unsorted);
  shownShape_ = want;
  shapeSent_ = true;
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
  applyBoundingShape();
}

void X11Panel::displayIfNeeded() {
  if (!mapped_) return;  // painted when it is ordered in
  View* content = contentView();
  if (forced_ || (content != nullptr && content->treeNeedsDisplay())) paint();
}

void X11Panel::orderFrontRegardless() {
  if (host_.stacking) host_.stacking->raiseOverlay(window_, host_.ownership);
  if (mapped_) return;
  // The shape must be right before the window shows; the pixels follow with the exposure.
  paint();
  XMapWindow(host_.x->display(), window_);
  mapped_ = true;
  forced_ = true;
}

void X11Panel::orderOut() {
  if (!mapped_) return;
  XUnmapWindow(host_.x->display(), window_);
  mapped_ = false;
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
    forced_ = true;
  } else {
    XMoveWindow(d, window_, static_cast<int>(target.x), static_cast<int>(target.y));
  }
  windowShown_ = target;
}

void X11Panel::setFrame(Rect frame, bool display) {
  frame_ = frame;
  moveResize(host_.screens->toX(frame));
  if (display) displayIfNeeded();
}

void X11Panel::setFrameOrigin(Point origin) {
  // The size stays what it is in pixels; only the place follows the point given.
  frame_ = {origin.x, origin.y, frame_.width, frame_.height};
  moveResize(host_.screens->toX(frame_));
}

bool X11Panel::isVisible() const {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(host_.x->display(), window_, &a)) return false;
  return a.map_state == IsViewable;
}

}  // namespace platform::linux_impl
