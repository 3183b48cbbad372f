#pragma once
// Takes from a panel's pixels what a panel above it covers, so that the two show as if stacked
// in that order whichever order the compositor stacks them in.
#include <cstdint>

namespace platform::wayland_impl {

// Premultiplied ARGB32 images: `below` (width x height) loses, at every pixel that `above`
// (aboveWidth x aboveHeight, its top-left corner at (dx, dy) in `below`) covers, the share that
// the pixel above lets through: (255 - its alpha) / 255. Pixels outside the overlap stay.
void cutOut(uint32_t* below, int stride, int width, int height, const uint32_t* above, int aboveStride,
            int aboveWidth, int aboveHeight, long dx, long dy);

}  // namespace platform::wayland_impl
