#pragma once
// A rectangle of whole pixels in some surface's or panel's own coordinates (origin top left).

namespace platform::linux_impl {

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace platform::linux_impl
