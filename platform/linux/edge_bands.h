#pragma once
// A panel that only strokes rounded rectangles along its edges (the glow) is painted as bands
// along those edges; every session's panels share where the bands lie.
#include <array>
#include <optional>

#include "platform/linux/draw_list.h"
#include "platform/linux/pixel_rect.h"

namespace platform::linux_impl {

// Where the rings of an edge-band panel lie, in pixels from the panel's edges.
struct EdgeBands {
  int depth = 0;   // of each edge strip
  int corner = 0;  // side of each corner square
  friend bool operator==(const EdgeBands&, const EdgeBands&) = default;
};

// The four pieces an edge-band panel shows in (windows or surfaces of their own, so that a
// compositor never repaints the middle), in pixels from the panel's top-left corner: top and
// bottom span the width and hold the corners, left and right the straight parts between them.
using EdgePieces = std::array<PixelRect, 4>;  // top, bottom, left, right
EdgePieces edgePiecesFor(const EdgeBands& bands, int width, int height);

// The edge-band layout of a draw list on a panel of width x height pixels drawn at scale pixels
// per point, when it has one.
std::optional<EdgeBands> edgeBandsFor(const DrawList& list, int width, int height, double scale = 1);

}  // namespace platform::linux_impl
