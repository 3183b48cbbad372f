#include "platform/wayland/cut_out.h"

#include <algorithm>

#include <pixman.h>

namespace platform::wayland_impl {

void cutOut(uint32_t* below, int stride, int width, int height, const uint32_t* above, int aboveStride,
            int aboveWidth, int aboveHeight, long dx, long dy) {
  // Strides are in pixels here.
  const long x0 = std::max(0L, dx);
  const long y0 = std::max(0L, dy);
  const long x1 = std::min<long>(width, dx + aboveWidth);
  const long y1 = std::min<long>(height, dy + aboveHeight);
  if (x1 <= x0 || y1 <= y0) return;
  // Pixman's OUT_REVERSE is exactly this: each channel times (255 - alpha above) / 255, rounded,
  // in its vector paths, on every tick's glow.
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, below, stride * 4);
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, aboveWidth, aboveHeight, const_cast<uint32_t*>(above), aboveStride * 4);
  if (dst != nullptr && src != nullptr) {
    pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, src, nullptr, dst, static_cast<int32_t>(x0 - dx),
                             static_cast<int32_t>(y0 - dy), 0, 0, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                             static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0));
  }
  if (src != nullptr) pixman_image_unref(src);
  if (dst != nullptr) pixman_image_unref(dst);
}

}  // namespace platform::wayland_impl
