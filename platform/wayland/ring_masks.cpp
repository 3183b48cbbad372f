#include "platform/wayland/ring_masks.h"

#include <algorithm>

#include <cairo.h>

#include "platform/linux/cairo_painter.h"

namespace platform::wayland_impl {

namespace {

linux_impl::DrawList withoutColours(const linux_impl::DrawList& list) {
  linux_impl::DrawList out = list;
  for (auto& op : out) op.color = Color{};
  return out;
}

}  // namespace

RingMasks::~RingMasks() { release(); }

void RingMasks::release() {
  for (cairo_surface_t* m : masks_) cairo_surface_destroy(m);
  masks_.clear();
  strips_.clear();
  geometry_.clear();
}

bool RingMasks::paint(cairo_t* cr, const linux_impl::DrawList& list, int width, int height, int depth, int scale) {
  linux_impl::DrawList geometry = withoutColours(list);
  if (geometry != geometry_ || width != width_ || height != height_ || depth != depth_ || scale != scale_) {
    release();
    const int w = width * scale;
    const int h = height * scale;
    const int d = depth * scale;
    if (d <= 0 || 2 * d > w || 2 * d > h) return false;
    strips_ = {{0, 0, w, d}, {0, h - d, w, d}, {0, d, d, h - 2 * d}, {w - d, d, d, h - 2 * d}};
    for (const auto& op : list) {
      linux_impl::DrawOp opaque = op;
      opaque.color = Color{0, 0, 0, 1};
      for (const Strip& s : strips_) {
        cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, std::max(1, s.width), std::max(1, s.height));
        if (cairo_surface_status(m) != CAIRO_STATUS_SUCCESS) {
          cairo_surface_destroy(m);
          release();
          return false;
        }
        cairo_t* mc = cairo_create(m);
        linux_impl::paintDrawList(mc, {opaque}, static_cast<double>(height), s.x, s.y, scale);
        cairo_destroy(mc);
        cairo_surface_flush(m);
        masks_.push_back(m);
      }
    }
    geometry_ = std::move(geometry);
    width_ = width;
    height_ = height;
    depth_ = depth;
    scale_ = scale;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const Color& c = list[i].color;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    for (size_t k = 0; k < strips_.size(); ++k) {
      const Strip& s = strips_[k];
      cairo_save(cr);
      cairo_rectangle(cr, s.x, s.y, s.width, s.height);
      cairo_clip(cr);
      cairo_mask_surface(cr, masks_[i * strips_.size() + k], s.x, s.y);
      cairo_restore(cr);
    }
  }
  return true;
}

}  // namespace platform::wayland_impl
