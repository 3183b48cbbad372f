#include "platform/wayland/layer_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <cairo.h>
#include <wayland-client.h>

#include "platform/linux/cairo_painter.h"
#include "platform/linux/edge_bands.h"
#include "platform/wayland/cut_out.h"
#include "wayland/wlr-layer-shell-unstable-v1-client.h"

namespace platform::wayland_impl {

using linux_impl::DrawList;
using linux_impl::paintDrawList;
using linux_impl::recordViewTree;

namespace {

void layerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t) {
  static_cast<LayerPanel*>(data)->configured(serial);
}
void layerClosed(void* data, zwlr_layer_surface_v1*) { static_cast<LayerPanel*>(data)->closed(); }
const zwlr_layer_surface_v1_listener kLayerListener{layerConfigure, layerClosed};

// The four edge strips of a ring layout, in buffer pixels.
std::vector<Strip> edgeStrips(const Strips& l) {
  const int d = l.depth * l.scale;
  const int w = l.width * l.scale;
  const int h = l.height * l.scale;
  return {{0, 0, w, d}, {0, h - d, w, d}, {0, d, d, h - 2 * d}, {w - d, d, d, h - 2 * d}};
}

// A few buffers: one on screen, one being drawn, and room for a compositor slow to release.
constexpr size_t kMaxBuffers = 3;

}  // namespace

LayerPanel::LayerPanel(std::shared_ptr<WaylandConnection> wl, WaylandScreens& screens, LayerStack& stack,
                       Rect contentRect)
    : wl_(std::move(wl)), screens_(screens), stack_(stack), frame_(contentRect) {
  // Every panel lives on the first output, and follows it (followOutput).
  auto list = screens_.ordered();
  if (!list.empty()) outputName_ = list.front()->globalName;
}

LayerPanel::~LayerPanel() {
  stack_.removed(*this);
  destroy();
}

const WaylandOutput* LayerPanel::output() const {
  for (const WaylandOutput* o : wl_->outputs()) {
    if (o->globalName == outputName_) return o;
  }
  return nullptr;
}

void LayerPanel::create() {
  if (layer_ != nullptr || wl_->layerShell() == nullptr) return;
  const WaylandOutput* out = output();
  surface_ = wl_compositor_create_surface(wl_->compositor());
  layer_ = zwlr_layer_shell_v1_get_layer_surface(wl_->layerShell(), surface_, out ? out->output : nullptr,
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "watchpane");
  zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  // Placed against the whole output, never pushed aside by bars' exclusive zones.
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  placed_ = {};
  place();
  applyInputRegion();
  wl_surface_commit(surface_);
  // The first buffer may only follow the compositor's first configure.
  wl_->roundtrip();
}

void LayerPanel::destroy() {
  if (layer_) zwlr_layer_surface_v1_destroy(layer_);
  if (surface_) wl_surface_destroy(surface_);
  layer_ = nullptr;
  surface_ = nullptr;
  configured_ = false;
  mapped_ = false;
  shown_ = nullptr;
}

void LayerPanel::followOutput() {
  auto list = screens_.ordered();
  if (list.empty() || list.front()->globalName == outputName_) return;
  // A layer surface stays on the output it was made for: the panel is made anew on the new one.
  outputName_ = list.front()->globalName;
  if (surface_ == nullptr && !orderedIn_) return;
  destroy();
  if (!orderedIn_) return;
  create();
  forced_ = true;
}

void LayerPanel::configured(uint32_t serial) {
  if (layer_ == nullptr) return;
  zwlr_layer_surface_v1_ack_configure(layer_, serial);
  configured_ = true;
}

void LayerPanel::closed() {
  // The compositor took the surface away (its output went): made anew when next ordered front.
  destroy();
}

int LayerPanel::outputScale() const {
  const WaylandOutput* out = output();
  return out ? std::max(1, out->scale) : 1;
}

LayerPanel::Margin LayerPanel::wantedMargin(int scale) const {
  if (!hasShadow() || alphaValue() <= 0) return {};
  const linux_impl::ShadowMargins px = linux_impl::shadowMarginsFor(scale);
  auto points = [scale](int pixels) { return static_cast<long>((pixels + scale - 1) / scale); };
  return {points(px.left), points(px.top), points(px.right), points(px.bottom)};
}

void LayerPanel::place() {
  if (layer_ == nullptr) return;
  auto list = screens_.ordered();
  if (list.empty()) return;
  LayoutRect c = toLayout(frame_, logicalRect(*list.front()));
  c.width = std::max(1L, c.width);
  c.height = std::max(1L, c.height);
  const Margin m = wantedMargin(outputScale());
  const LayoutRect r{c.x - m.left, c.y - m.top, c.width + m.left + m.right, c.height + m.top + m.bottom};
  const bool marginChanged = !(m == margin_);
  const bool resized = c.width != content_.width || c.height != content_.height;
  content_ = c;
  margin_ = m;
  if (marginChanged || resized) applyInputRegion();
  if (r == placed_) return;
  const WaylandOutput* out = output();
  const LayoutRect o = out ? logicalRect(*out) : LayoutRect{};
  zwlr_layer_surface_v1_set_size(layer_, static_cast<uint32_t>(r.width), static_cast<uint32_t>(r.height));
  zwlr_layer_surface_v1_set_margin(layer_, static_cast<int32_t>(r.y - o.y), 0, 0, static_cast<int32_t>(r.x - o.x));
  if (r.width != placed_.width || r.height != placed_.height || marginChanged) forced_ = true;
  placed_ = r;
}

void LayerPanel::applyInputRegion() {
  if (surface_ == nullptr) return;
  // Empty: clicks reach whatever lies below. Else the content, not its shadow.
  wl_region* region = wl_compositor_create_region(wl_->compositor());
  if (!ignoresMouseEvents()) {
    wl_region_add(region, static_cast<int32_t>(margin_.left), static_cast<int32_t>(margin_.top),
                  static_cast<int32_t>(std::max(1L, content_.width)), static_cast<int32_t>(std::max(1L, content_.height)));
  }
  wl_surface_set_input_region(surface_, region);
  wl_region_destroy(region);
}

void LayerPanel::setIgnoresMouseEvents(bool ignores) {
  const bool changed = ignores != ignoresMouseEvents();
  Panel::setIgnoresMouseEvents(ignores);
  if (!changed || surface_ == nullptr) return;
  applyInputRegion();
  wl_surface_commit(surface_);
}

void LayerPanel::setAlphaValue(double alpha) {
  alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
  if (alpha != alphaValue()) forced_ = true;
  Panel::setAlphaValue(alpha);
  place();  // no shadow for what cannot be seen
}

void LayerPanel::setHasShadow(bool shadow) {
  if (shadow != hasShadow()) forced_ = true;
  Panel::setHasShadow(shadow);
  place();
}

void LayerPanel::setContentView(std::shared_ptr<View> view) {
  Panel::setContentView(std::move(view));
  forced_ = true;
}

ShmBuffer* LayerPanel::freeBuffer(int width, int height) {
  // Buffers of another size are dropped once the compositor has let go of them.
  std::erase_if(buffers_, [&](const std::unique_ptr<ShmBuffer>& b) {
    return !b->busy() && (b->width() != width || b->height() != height);
  });
  for (auto& b : buffers_) {
    if (!b->busy() && b->width() == width && b->height() == height) return b.get();
  }
  if (buffers_.size() >= kMaxBuffers) return nullptr;
  auto b = ShmBuffer::create(wl_->shm(), width, height);
  if (!b) return nullptr;
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

void LayerPanel::paint() {
  const int scale = outputScale();
  if (!(wantedMargin(scale) == margin_)) place();
  const int width = static_cast<int>(content_.width);
  const int height = static_cast<int>(content_.height);
  DrawList list;
  View* content = contentView();
  if (content != nullptr) list = recordViewTree(*content);
  // Views are marked on every tick whether or not what they draw changed: the same pixels,
  // over the same panels above, are not sent again.
  std::vector<std::pair<LayoutRect, const ShmBuffer*>> above;
  for (const LayerPanel* upper : stack_.above(*this)) above.emplace_back(upper->placed_, upper->shown());
  if (!forced_ && scale == paintedScale_ && list == painted_ && above == paintedAbove_) {
    if (content != nullptr) content->clearTreeNeedsDisplay();
    return;
  }
  ShmBuffer* buffer = freeBuffer(static_cast<int>(placed_.width) * scale, static_cast<int>(placed_.height) * scale);
  if (buffer == nullptr) return;  // all in use: painted on a later pass
  if (content != nullptr) content->clearTreeNeedsDisplay();
  painted_ = list;
  paintedAbove_ = std::move(above);
  if (margin_.any()) {
    paintShadowed(*buffer, list, scale);
    return;
  }
  // A panel that only strokes rings along its edges (the glow) is painted and sent in four
  // edge strips once its buffer holds the same rings' layout: the middle stays transparent.
  std::vector<Strip> strips{{0, 0, buffer->width(), buffer->height()}};
  std::optional<Strips> layout;
  if (auto bands = linux_impl::edgeBandsFor(list, width, height); bands && alphaValue() > 0) {
    layout = Strips{bands->depth, width, height, scale};
    if (buffer->holds() == layout) strips = edgeStrips(*layout);
  }
  cairo_surface_t* s = cairo_image_surface_create_for_data(buffer->data(), CAIRO_FORMAT_ARGB32, buffer->width(),
                                                           buffer->height(), buffer->stride());
  cairo_t* cr = cairo_create(s);
  for (const Strip& r : strips) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_clip(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  const double alpha = alphaValue();
  if (alpha > 0) {
    if (alpha < 1) cairo_push_group(cr);
    if (!layout || !rings_.paint(cr, list, width, height, layout->depth, scale)) {
      paintDrawList(cr, list, static_cast<double>(height), 0, 0, scale);
    }
    if (alpha < 1) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, alpha);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  buffer->setHolds(layout);
  show(*buffer, strips, scale);
}

void LayerPanel::paintShadowed(ShmBuffer& buffer, const DrawList& list, int scale) {
  const int width = static_cast<int>(content_.width);
  const int height = static_cast<int>(content_.height);
  cairo_surface_t* content = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
  cairo_t* cr = cairo_create(content);
  const double alpha = alphaValue();
  if (alpha < 1) cairo_push_group(cr);
  paintDrawList(cr, list, static_cast<double>(height), 0, 0, scale);
  if (alpha < 1) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_destroy(cr);
  cairo_surface_flush(content);
  cairo_surface_t* target = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, buffer.width(),
                                                                buffer.height(), buffer.stride());
  const linux_impl::ShadowMargins px{static_cast<int>(margin_.left) * scale, static_cast<int>(margin_.top) * scale,
                                     static_cast<int>(margin_.right) * scale, static_cast<int>(margin_.bottom) * scale};
  shadow_.paint(content, target, px, scale);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  cairo_surface_destroy(content);
  buffer.setHolds(std::nullopt);
  show(buffer, {{0, 0, buffer.width(), buffer.height()}}, scale);
}

void LayerPanel::show(ShmBuffer& buffer, const std::vector<Strip>& damage, int scale) {
  cutOutPanelsAbove(buffer.data(), buffer.stride(), scale);
  wl_surface_set_buffer_scale(surface_, scale);
  wl_surface_attach(surface_, buffer.buffer(), 0, 0);
  for (const Strip& r : damage) wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
  wl_surface_commit(surface_);
  buffer.setBusy(true);
  shown_ = &buffer;
  paintedScale_ = scale;
  forced_ = false;
  mapped_ = true;
}

void LayerPanel::cutOutPanelsAbove(unsigned char* data, int stride, int scale) const {
  for (const LayerPanel* upper : stack_.above(*this)) {
    const ShmBuffer* b = upper->shown();
    if (b == nullptr || upper->paintedScale_ != scale) continue;
    cutOut(reinterpret_cast<uint32_t*>(data), stride / 4, static_cast<int>(placed_.width) * scale,
           static_cast<int>(placed_.height) * scale, reinterpret_cast<const uint32_t*>(b->data()), b->stride() / 4,
           b->width(), b->height(), (upper->placed_.x - placed_.x) * scale, (upper->placed_.y - placed_.y) * scale);
  }
}

void LayerPanel::displayIfNeeded() {
  followOutput();
  if (surface_ == nullptr || !configured_) return;
  const WaylandOutput* out = output();
  const int scale = out ? std::max(1, out->scale) : 1;
  View* content = contentView();
  if (forced_ || scale != paintedScale_ || (content != nullptr && content->treeNeedsDisplay())) paint();
}

void LayerPanel::orderFrontRegardless() {
  stack_.raised(*this);
  orderedIn_ = true;
  followOutput();
  if (surface_ != nullptr) return;
  create();
  forced_ = true;
  displayIfNeeded();
  wl_->flush();
}

void LayerPanel::orderOut() {
  stack_.removed(*this);
  orderedIn_ = false;
  if (surface_ == nullptr) return;
  destroy();
  wl_->flush();
}

void LayerPanel::setFrame(Rect frame, bool display) {
  frame_ = frame;
  const LayoutRect before = placed_;
  place();
  if (display) displayIfNeeded();
  // A move alone still has to be committed to take effect.
  if (surface_ != nullptr && !(placed_ == before) && !forced_) wl_surface_commit(surface_);
}

void LayerPanel::setFrameOrigin(Point origin) {
  setFrame({origin.x, origin.y, frame_.width, frame_.height}, false);
}

}  // namespace platform::wayland_impl
