#pragma once
// The glow's rings keep their shape from frame to frame and change only colour and strength:
// each ring's coverage is rasterised once per layout, and every frame only lays the colours
// through these masks.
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

  // Paints the strokes of `list` (a width x height panel in points, drawn at `scale`) into cr,
  // whose units are buffer pixels. False, with nothing painted, when the masks cannot be had.
  bool paint(cairo_t* cr, const linux_impl::DrawList& list, int width, int height, int scale);

 private:
  void release();
  linux_impl::DrawList geometry_;  // the list with its colours left out
  int width_ = 0;
  int height_ = 0;
  int scale_ = 0;
  std::vector<cairo_surface_t*> masks_;
};

}  // namespace platform::wayland_impl
