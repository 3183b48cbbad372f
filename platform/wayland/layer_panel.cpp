#include "platform/wayland/layer_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include <cairo.h>
#include <wayland-client.h>

#include "common/trace.h"
#include "platform/linux/cairo_painter.h"
#include "platform/wayland/cut_out.h"
#include "wayland/wlr-layer-shell-unstable-v1-client.h"

namespace platform::wayland_impl {

using linux_impl::DrawList;
using linux_impl::paintDrawList;
using linux_impl::recordViewTree;

namespace {

void layerConfigure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t, uint32_t) {
  auto* face = static_cast<LayerPanel::Face*>(data);
  face->panel->configured(*face, serial);
}
void layerClosed(void* data, zwlr_layer_surface_v1*) { static_cast<LayerPanel::Face*>(data)->panel->closed(); }
const zwlr_layer_surface_v1_listener kLayerListener{layerConfigure, layerClosed};

// One buffer on screen and one being drawn: a compositor releases the one shown before once the
// next is on screen, and a panel whose buffers are both held paints on a later pass.
constexpr size_t kMaxBuffers = 2;

// The straight part of an edge is drawn this long and repeated along the edge.
constexpr int kTileLength = 32;

PixelRect scaled(const LayoutRect& r, int scale) {
  return {static_cast<int>(r.x) * scale, static_cast<int>(r.y) * scale, static_cast<int>(r.width) * scale,
          static_cast<int>(r.height) * scale};
}

}  // namespace

void LayerPanel::trace(const std::string& what) const {
  if (!common::tracing()) return;
  const WaylandOutput* out = output();
  common::trace("surface", name_ + " (layer surface on " + (out && !out->name.empty() ? out->name : std::string("the first output")) +
                               "): " + what);
}

LayerPanel::LayerPanel(std::shared_ptr<WaylandConnection> wl, WaylandScreens& screens, LayerStack& stack,
                       std::string name, Rect contentRect)
    : wl_(std::move(wl)), screens_(screens), stack_(stack), name_(std::move(name)), frame_(contentRect) {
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

bool LayerPanel::owns(const wl_surface* surface) const {
  return surface != nullptr &&
         std::ranges::any_of(faces_, [surface](const std::unique_ptr<Face>& f) { return f->surface == surface; });
}

Point LayerPanel::contentPoint(const wl_surface* surface, double x, double y) const {
  for (const auto& f : faces_) {
    if (f->surface != surface) continue;
    x += static_cast<double>(f->area.x);
    y += static_cast<double>(f->area.y);
  }
  return {x - static_cast<double>(margin_.left),
          static_cast<double>(content_.height) - (y - static_cast<double>(margin_.top))};
}

std::vector<LayerPanel::Part> LayerPanel::shownParts() const {
  std::vector<Part> out;
  for (const auto& f : faces_) {
    if (f->shown != nullptr) out.push_back({f->placed, f->shown});
  }
  return out;
}

std::optional<linux_impl::EdgeBands> LayerPanel::bandsFor(const DrawList& list) const {
  // Pieces are sized in whole points, so the bands are worked out in points.
  if (margin_.any() || alpha() <= 0) return std::nullopt;
  return linux_impl::edgeBandsFor(list, static_cast<int>(content_.width), static_cast<int>(content_.height));
}

std::vector<LayoutRect> LayerPanel::faceAreas() const {
  const LayoutRect whole{0, 0, std::max(1L, placed_.width), std::max(1L, placed_.height)};
  if (!bands_) return {whole};
  std::vector<LayoutRect> out;
  for (const PixelRect& p :
       linux_impl::edgePiecesFor(*bands_, static_cast<int>(placed_.width), static_cast<int>(placed_.height))) {
    // A piece with nothing along it (a panel exactly two corners high) has no surface.
    if (p.width > 0 && p.height > 0) out.push_back({p.x, p.y, p.width, p.height});
  }
  return out;
}

void LayerPanel::create() {
  if (!faces_.empty() || wl_->layerShell() == nullptr) return;
  const WaylandOutput* out = output();
  place();
  for (const LayoutRect& area : faceAreas()) {
    auto f = std::make_unique<Face>();
    f->panel = this;
    f->area = area;
    f->surface = wl_compositor_create_surface(wl_->compositor());
    f->layer = zwlr_layer_shell_v1_get_layer_surface(wl_->layerShell(), f->surface, out ? out->output : nullptr,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "watchpane");
    zwlr_layer_surface_v1_add_listener(f->layer, &kLayerListener, f.get());
    zwlr_layer_surface_v1_set_keyboard_interactivity(f->layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // Placed against the whole output, never pushed aside by bars' exclusive zones.
    zwlr_layer_surface_v1_set_exclusive_zone(f->layer, -1);
    zwlr_layer_surface_v1_set_anchor(f->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    faces_.push_back(std::move(f));
  }
  place();
  applyInputRegion();
  for (const auto& f : faces_) wl_surface_commit(f->surface);
  // The first buffer may only follow the compositor's first configure.
  wl_->roundtrip();
  forced_ = true;
  trace("made on the overlay layer at " + std::to_string(placed_.width) + "x" + std::to_string(placed_.height) + "+" +
        std::to_string(placed_.x) + "+" + std::to_string(placed_.y) + " in " + std::to_string(faces_.size()) +
        (faces_.size() == 1 ? " surface" : " surfaces"));
}

void LayerPanel::destroy() {
  for (const auto& f : faces_) {
    if (f->layer) zwlr_layer_surface_v1_destroy(f->layer);
    if (f->surface) wl_surface_destroy(f->surface);
  }
  faces_.clear();
  mapped_ = false;
}

void LayerPanel::followOutput() {
  auto list = screens_.ordered();
  if (list.empty() || list.front()->globalName == outputName_) return;
  // A layer surface stays on the output it was made for: the panel is made anew on the new one.
  outputName_ = list.front()->globalName;
  trace("the first output changed: made anew there");
  if (faces_.empty() && !orderedIn_) return;
  destroy();
  if (!orderedIn_) return;
  create();
}

void LayerPanel::configured(Face& face, uint32_t serial) {
  if (face.layer == nullptr) return;
  zwlr_layer_surface_v1_ack_configure(face.layer, serial);
  face.configured = true;
}

void LayerPanel::closed() {
  // The compositor took a surface away (its output went, or it closes what it will): made anew
  // when next shown, which the overlay asks on its next tick.
  destroy();
  trace("closed by the compositor");
}

int LayerPanel::outputScale() const {
  const WaylandOutput* out = output();
  return out ? std::max(1, out->scale) : 1;
}

LayerPanel::Margin LayerPanel::wantedMargin(int scale) const {
  if (!hasShadow() || alpha() <= 0) return {};
  const linux_impl::ShadowMargins px = linux_impl::shadowMarginsFor(scale);
  auto points = [scale](int pixels) { return static_cast<long>((pixels + scale - 1) / scale); };
  return {points(px.left), points(px.top), points(px.right), points(px.bottom)};
}

void LayerPanel::place() {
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
  if (r.width != placed_.width || r.height != placed_.height || marginChanged) forced_ = true;
  placed_ = r;
  if (!faces_.empty()) {
    // A resize changes the pieces' sizes; a change in their number makes them anew on the next
    // paint.
    const std::vector<LayoutRect> areas = faceAreas();
    if (areas.size() == faces_.size()) {
      for (size_t k = 0; k < areas.size(); ++k) faces_[k]->area = areas[k];
    } else {
      bands_.reset();
      forced_ = true;
    }
  }
  const WaylandOutput* out = output();
  const LayoutRect o = out ? logicalRect(*out) : LayoutRect{};
  for (const auto& f : faces_) {
    const LayoutRect at{r.x + f->area.x, r.y + f->area.y, f->area.width, f->area.height};
    if (at == f->placed) continue;
    zwlr_layer_surface_v1_set_size(f->layer, static_cast<uint32_t>(at.width), static_cast<uint32_t>(at.height));
    zwlr_layer_surface_v1_set_margin(f->layer, static_cast<int32_t>(at.y - o.y), 0, 0, static_cast<int32_t>(at.x - o.x));
    f->placed = at;
  }
}

void LayerPanel::applyInputRegion() {
  for (const auto& f : faces_) {
    // Empty: clicks reach whatever lies below. Else the content, not its shadow.
    wl_region* region = wl_compositor_create_region(wl_->compositor());
    if (!clickThrough()) {
      wl_region_add(region, static_cast<int32_t>(margin_.left - f->area.x), static_cast<int32_t>(margin_.top - f->area.y),
                    static_cast<int32_t>(std::max(1L, content_.width)), static_cast<int32_t>(std::max(1L, content_.height)));
    }
    wl_surface_set_input_region(f->surface, region);
    wl_region_destroy(region);
  }
}

void LayerPanel::setClickThrough(bool through) {
  const bool changed = through != clickThrough();
  Panel::setClickThrough(through);
  if (!changed || faces_.empty()) return;
  applyInputRegion();
  for (const auto& f : faces_) wl_surface_commit(f->surface);
}

void LayerPanel::setAlpha(double alpha) {
  alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
  if (alpha != this->alpha()) forced_ = true;
  Panel::setAlpha(alpha);
  place();  // no shadow for what cannot be seen
}

void LayerPanel::setShadow(bool shadow) {
  if (shadow != hasShadow()) forced_ = true;
  Panel::setShadow(shadow);
  place();
}

void LayerPanel::setContentView(std::shared_ptr<View> view) {
  Panel::setContentView(std::move(view));
  forced_ = true;
}

ShmBuffer* LayerPanel::freeBuffer(Face& face, int width, int height) {
  // Buffers of another size are dropped once the compositor has let go of them.
  std::erase_if(face.buffers, [&](const std::unique_ptr<ShmBuffer>& b) {
    return !b->busy() && (b->width() != width || b->height() != height);
  });
  for (auto& b : face.buffers) {
    if (!b->busy() && b->width() == width && b->height() == height) return b.get();
  }
  if (face.buffers.size() >= kMaxBuffers) return nullptr;
  auto b = ShmBuffer::create(wl_->shm(), width, height);
  if (!b) return nullptr;
  face.buffers.push_back(std::move(b));
  return face.buffers.back().get();
}

void LayerPanel::paint() {
  const int scale = outputScale();
  if (!(wantedMargin(scale) == margin_)) place();
  DrawList list;
  View* content = contentView();
  if (content != nullptr) list = recordViewTree(*content);
  // A panel that only strokes rings along its edges (the glow) shows in four pieces along them.
  if (const auto bands = bandsFor(list); bands != bands_) {
    bands_ = bands;
    destroy();
    create();
    if (faces_.empty()) return;
  }
  if (!std::ranges::all_of(faces_, [](const std::unique_ptr<Face>& f) { return f->configured; })) return;
  // Views are marked on every tick whether or not what they draw changed: the same pixels,
  // over the same panels above, are not sent again.
  std::vector<Part> above;
  for (const LayerPanel* upper : stack_.above(*this)) {
    for (const Part& part : upper->shownParts()) above.push_back(part);
  }
  if (!forced_ && scale == paintedScale_ && list == painted_ && above == paintedAbove_) {
    if (content != nullptr) content->clearTreeNeedsDisplay();
    return;
  }
  std::vector<ShmBuffer*> buffers;
  for (const auto& f : faces_) {
    ShmBuffer* b = freeBuffer(*f, static_cast<int>(f->area.width) * scale, static_cast<int>(f->area.height) * scale);
    if (b == nullptr) return;  // all in use: painted on a later pass
    buffers.push_back(b);
  }
  if (content != nullptr) content->clearTreeNeedsDisplay();
  painted_ = list;
  paintedAbove_ = std::move(above);
  if (margin_.any()) {
    paintShadowed(*faces_.front(), *buffers.front(), list, scale);
  } else if (bands_) {
    paintEdges(buffers, list, scale);
  } else {
    paintWhole(*faces_.front(), *buffers.front(), list, scale);
  }
  paintedScale_ = scale;
  forced_ = false;
}

void LayerPanel::paintWhole(Face& face, ShmBuffer& buffer, const DrawList& list, int scale) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, buffer.width(),
                                                           buffer.height(), buffer.stride());
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  const double alpha = this->alpha();
  if (alpha > 0) {
    if (alpha < 1) cairo_push_group(cr);
    paintDrawList(cr, list, static_cast<double>(content_.height), 0, 0, scale);
    if (alpha < 1) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, alpha);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  show(face, buffer, {{0, 0, buffer.width(), buffer.height()}}, scale);
}

void LayerPanel::paintEdges(std::vector<ShmBuffer*>& buffers, const DrawList& list, int scale) {
  const int width = static_cast<int>(content_.width);
  const int height = static_cast<int>(content_.height);
  std::vector<PixelRect> pieces;
  for (const auto& f : faces_) pieces.push_back(scaled(f->area, scale));
  const bool masked = rings_.prepare(list, width, height, pieces, scale);
  const int c = bands_->corner * scale;
  const int d = bands_->depth * scale;
  const double alpha = this->alpha();
  for (size_t k = 0; k < faces_.size(); ++k) {
    ShmBuffer& buffer = *buffers[k];
    const PixelRect& piece = pieces[k];
    // What is drawn in a piece across the width: its two corners and the edge's strip between.
    const bool across = piece.width > 2 * c && piece.height == c;
    std::vector<PixelRect> drawn{{0, 0, buffer.width(), buffer.height()}};
    PixelRect straight = drawn.front();  // the part every line across of which is the same
    if (across) {
      straight = {c, piece.y == 0 ? 0 : c - d, piece.width - 2 * c, d};
      drawn = {{0, 0, c, c}, {piece.width - c, 0, c, c}, straight};
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32, buffer.width(),
                                                             buffer.height(), buffer.stride());
    cairo_t* cr = cairo_create(s);
    for (const PixelRect& r : drawn) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    const bool tiled = masked && alpha >= 1;
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    if (!tiled) {
      cairo_paint(cr);
    } else if (across) {
      // The straight part's tile replaces every pixel of it below: only the corners are cleared.
      cairo_save(cr);
      cairo_reset_clip(cr);
      cairo_rectangle(cr, 0, 0, c, c);
      cairo_rectangle(cr, piece.width - c, 0, c, c);
      cairo_fill(cr);
      cairo_restore(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (!tiled) {
      if (alpha < 1) cairo_push_group(cr);
      paintDrawList(cr, list, static_cast<double>(height), piece.x, piece.y, scale);
      if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
      }
    } else {
      // The corners through their masks; the straight part as one short tile, repeated.
      if (across) {
        cairo_save(cr);
        cairo_reset_clip(cr);
        cairo_rectangle(cr, 0, 0, c, c);
        cairo_rectangle(cr, piece.width - c, 0, c, c);
        cairo_clip(cr);
        rings_.paint(cr, list, k);
        cairo_restore(cr);
      }
      const bool horizontal = straight.width >= straight.height;
      const int tw = horizontal ? std::min(kTileLength, straight.width) : straight.width;
      const int th = horizontal ? straight.height : std::min(kTileLength, straight.height);
      cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, tw), std::max(1, th));
      cairo_t* tc = cairo_create(tile);
      cairo_translate(tc, -straight.x, -straight.y);
      rings_.paint(tc, list, k);
      cairo_destroy(tc);
      cairo_surface_flush(tile);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_surface(cr, tile, straight.x, straight.y);
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
      cairo_rectangle(cr, straight.x, straight.y, straight.width, straight.height);
      cairo_fill(cr);
      cairo_surface_destroy(tile);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    show(*faces_[k], buffer, drawn, scale);
  }
}

void LayerPanel::paintShadowed(Face& face, ShmBuffer& buffer, const DrawList& list, int scale) {
  const int width = static_cast<int>(content_.width);
  const int height = static_cast<int>(content_.height);
  cairo_surface_t* content = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
  cairo_t* cr = cairo_create(content);
  const double alpha = this->alpha();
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
  show(face, buffer, {{0, 0, buffer.width(), buffer.height()}}, scale);
}

void LayerPanel::show(Face& face, ShmBuffer& buffer, const std::vector<PixelRect>& damage, int scale) {
  cutOutPanelsAbove(face, buffer, scale);
  wl_surface_set_buffer_scale(face.surface, scale);
  wl_surface_attach(face.surface, buffer.buffer(), 0, 0);
  for (const PixelRect& r : damage) wl_surface_damage_buffer(face.surface, r.x, r.y, r.width, r.height);
  wl_surface_commit(face.surface);
  buffer.setBusy(true);
  face.shown = &buffer;
  mapped_ = true;
}

void LayerPanel::cutOutPanelsAbove(const Face& face, ShmBuffer& buffer, int scale) const {
  for (const LayerPanel* upper : stack_.above(*this)) {
    if (upper->paintedScale_ != scale) continue;
    for (const Part& part : upper->shownParts()) {
      const ShmBuffer* b = part.buffer;
      cutOut(reinterpret_cast<uint32_t*>(buffer.data()), buffer.stride() / 4, buffer.width(), buffer.height(),
             reinterpret_cast<const uint32_t*>(b->data()), b->stride() / 4, b->width(), b->height(),
             (part.placed.x - face.placed.x) * scale, (part.placed.y - face.placed.y) * scale);
    }
  }
}

void LayerPanel::displayIfNeeded() {
  followOutput();
  if (faces_.empty()) return;
  View* content = contentView();
  if (forced_ || outputScale() != paintedScale_ || (content != nullptr && content->treeNeedsDisplay())) paint();
}

void LayerPanel::showOnTop() {
  stack_.raised(*this);
  orderedIn_ = true;
  followOutput();
  if (!faces_.empty()) return;
  // Shown in edge pieces from the start when that is what it draws.
  if (View* content = contentView()) {
    place();
    bands_ = bandsFor(recordViewTree(*content));
  }
  create();
  displayIfNeeded();
  wl_->flush();
}

void LayerPanel::hide() {
  stack_.removed(*this);
  orderedIn_ = false;
  if (faces_.empty()) return;
  destroy();
  wl_->flush();
}

void LayerPanel::setFrame(Rect frame) {
  place(frame, true);
}

void LayerPanel::place(Rect frame, bool display) {
  frame_ = frame;
  std::vector<LayoutRect> before;
  for (const auto& f : faces_) before.push_back(f->placed);
  place();
  if (display) displayIfNeeded();
  // A move alone still has to be committed to take effect.
  if (forced_) return;
  for (size_t k = 0; k < faces_.size() && k < before.size(); ++k) {
    if (!(faces_[k]->placed == before[k])) wl_surface_commit(faces_[k]->surface);
  }
}

void LayerPanel::setOrigin(Point origin) {
  place({origin.x, origin.y, frame_.width, frame_.height}, false);
}

}  // namespace platform::wayland_impl
