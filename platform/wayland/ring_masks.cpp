#include "platform/wayland/ring_masks.h"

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
  geometry_.clear();
}

bool RingMasks::paint(cairo_t* cr, const linux_impl::DrawList& list, int width, int height, int scale) {
  linux_impl::DrawList geometry = withoutColours(list);
  if (geometry != geometry_ || width != width_ || height != height_ || scale != scale_) {
    release();
    for (const auto& op : list) {
      cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, width * scale, height * scale);
      if (cairo_surface_status(m) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m);
        release();
        return false;
      }
      cairo_t* mc = cairo_create(m);
      linux_impl::DrawOp opaque = op;
      opaque.color = Color{0, 0, 0, 1};
      linux_impl::paintDrawList(mc, {opaque}, static_cast<double>(height), 0, 0, scale);
      cairo_destroy(mc);
      cairo_surface_flush(m);
      masks_.push_back(m);
    }
    geometry_ = std::move(geometry);
    width_ = width;
    height_ = height;
    scale_ = scale;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const Color& c = list[i].color;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_mask_surface(cr, masks_[i], 0, 0);
  }
  return true;
}

}  // namespace platform::wayland_impl
