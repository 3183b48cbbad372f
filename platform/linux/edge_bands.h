#pragma once
// A panel that only strokes rounded rectangles along its edges (the glow) is painted as bands
// along those edges; every session's panels share where the bands lie.
#include <optional>

#include "platform/linux/draw_list.h"

namespace platform::linux_impl {

// Where the rings of an edge-band panel lie, in pixels from the panel's edges.
struct EdgeBands {
  int depth = 0;   // of each edge strip
  int corner = 0;  // side of each corner square
};

// The edge-band layout of a draw list on a panel of width x height pixels drawn at scale pixels
// per point, when it has one.
std::optional<EdgeBands> edgeBandsFor(const DrawList& list, int width, int height, double scale = 1);

}  // namespace platform::linux_impl
