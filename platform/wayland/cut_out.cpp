#include "platform/wayland/cut_out.h"

#include <algorithm>

namespace platform::wayland_impl {

void cutOut(uint32_t* below, int stride, int width, int height, const uint32_t* above, int aboveStride,
            int aboveWidth, int aboveHeight, long dx, long dy) {
  // Strides are in pixels here.
  const long x0 = std::max(0L, dx);
  const long y0 = std::max(0L, dy);
  const long x1 = std::min<long>(width, dx + aboveWidth);
  const long y1 = std::min<long>(height, dy + aboveHeight);
  for (long y = y0; y < y1; ++y) {
    uint32_t* row = below + y * stride;
    const uint32_t* over = above + (y - dy) * aboveStride;
    for (long x = x0; x < x1; ++x) {
      const uint32_t keep = 255u - (over[x - dx] >> 24);
      // Nothing to take where nothing lies above or nothing is drawn below.
      if (keep == 255u || row[x] == 0) continue;
      uint32_t out = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = (row[x] >> shift) & 0xffu;
        out |= ((c * keep + 127u) / 255u) << shift;
      }
      row[x] = out;
    }
  }
}

}  // namespace platform::wayland_impl
