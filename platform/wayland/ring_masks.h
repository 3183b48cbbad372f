#pragma once
// The glow's rings keep their shape from frame to frame and change only colour and strength:
// each ring's coverage is rasterised once per layout, and every frame only lays the colours
// through these masks. The rings lie along the edges, so each mask covers one of the pieces
// along the edges only (a few hundred kilobytes on a 4K output rather than 8 MB a ring).
#include <vector>

#include "platform/linux/draw_list.h"
#include "platform/linux/pixel_rect.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform::wayland_impl {

using linux_impl::PixelRect;

class RingMasks {
 public:
  RingMasks() = default;
  ~RingMasks();
  RingMasks(const RingMasks&) = delete;
  RingMasks& operator=(const RingMasks&) = delete;

  // Has the masks of the strokes of `list` (a width x height panel in points, drawn at `scale`)
  // over each of `pieces` (in buffer pixels of the whole panel) ready. False when they cannot
  // be had.
  bool prepare(const linux_impl::DrawList& list, int width, int height, const std::vector<PixelRect>& pieces,
               int scale);
  // Lays the colours of `list` through the masks of piece k into cr, whose origin is the
  // piece's top-left corner.
  void paint(cairo_t* cr, const linux_impl::DrawList& list, size_t k) const;

 private:
  void release();
  linux_impl::DrawList geometry_;  // the list the masks were made from (its colours do not matter)
  int width_ = 0;
  int height_ = 0;
  int scale_ = 0;
  std::vector<PixelRect> pieces_;
  std::vector<cairo_surface_t*> masks_;  // per stroke, per piece
};

}  // namespace platform::wayland_impl
