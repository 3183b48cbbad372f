#include "platform/wayland/ring_masks.h"

#include <algorithm>

#include <cairo.h>

#include "platform/linux/cairo_painter.h"

namespace platform::wayland_impl {

RingMasks::~RingMasks() { release(); }

void RingMasks::release() {
  for (cairo_surface_t* m : masks_) cairo_surface_destroy(m);
  masks_.clear();
  pieces_.clear();
  geometry_.clear();
}

bool RingMasks::prepare(const linux_impl::DrawList& list, int width, int height, const std::vector<PixelRect>& pieces,
                        int scale) {
  if (!masks_.empty() && linux_impl::sameGeometry(list, geometry_) && width == width_ && height == height_ && scale == scale_ &&
      pieces == pieces_) {
    return true;
  }
  release();
  for (const auto& op : list) {
    linux_impl::DrawOp opaque = op;
    opaque.color = Color{0, 0, 0, 1};
    for (const PixelRect& s : pieces) {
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
  pieces_ = pieces;
  geometry_ = list;
  width_ = width;
  height_ = height;
  scale_ = scale;
  return true;
}

void RingMasks::paint(cairo_t* cr, const linux_impl::DrawList& list, size_t k) const {
  if (k >= pieces_.size() || list.size() * pieces_.size() != masks_.size()) return;
  for (size_t i = 0; i < list.size(); ++i) {
    const Color& c = list[i].color;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_mask_surface(cr, masks_[i * pieces_.size() + k], 0, 0);
  }
}

}  // namespace platform::wayland_impl
