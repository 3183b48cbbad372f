#pragma once
// The glow's rings keep their shape from frame to frame and change only colour and strength:
// each ring's coverage is rasterised once per layout, and every frame only lays the colours
// through these masks. The rings lie along the edges, so each mask covers the four edge strips
// only (a few hundred kilobytes on a 4K output rather than 8 MB a ring).
#include <vector>

#include "platform/linux/draw_list.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform::wayland_impl {

class RingMasks {
 public:
  RingMasks() = default;
  ~RingMasks();
  RingMasks(const RingMasks&) = delete;
  RingMasks& operator=(const RingMasks&) = delete;

  // Paints the strokes of `list` (a width x height panel in points, drawn at `scale`, its
  // strokes within `depth` points of the edges) into cr, whose units are buffer pixels. False,
  // with nothing painted, when the masks cannot be had.
  bool paint(cairo_t* cr, const linux_impl::DrawList& list, int width, int height, int depth, int scale);

 private:
  void release();
  linux_impl::DrawList geometry_;  // the list with its colours left out
  int width_ = 0;
  int height_ = 0;
  int depth_ = 0;
  int scale_ = 0;
  // Per ring, its four edge strips: top, bottom, left, right.
  struct Strip {
    int x, y, width, height;  // in buffer pixels
  };
  std::vector<Strip> strips_;
  std::vector<cairo_surface_t*> masks_;
};

}  // namespace platform::wayland_impl
