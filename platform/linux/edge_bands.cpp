#include "platform/linux/edge_bands.h"

#include <algorithm>
#include <cmath>

namespace platform::linux_impl {

std::optional<EdgeBands> edgeBandsFor(const DrawList& list, int widthPx, int heightPx, double scale) {
  if (list.empty() || scale <= 0) return std::nullopt;
  // Worked out in points, the list's own unit, then turned into pixels.
  const double width = widthPx / scale;
  const double height = heightPx / scale;
  double depth = 0;
  double corner = 0;
  for (const DrawOp& op : list) {
    if (op.kind != DrawOp::Kind::Stroke || op.path.elements().size() != 1) return std::nullopt;
    const Path::Element& e = op.path.elements().front();
    if (e.op != Path::Op::RoundedRect) return std::nullopt;
    const Rect& r = e.rect;
    if (r.width <= 0 || r.height <= 0) continue;
    const double left = r.x + op.origin.x;
    const double top = height - (r.y + op.origin.y) - r.height;
    const double gaps[4] = {left, top, width - (left + r.width), height - (top + r.height)};
    const double rad = std::clamp(std::min(e.radiusX, e.radiusY), 0.0, std::min(r.width, r.height) / 2);
    const double half = op.path.lineWidth() / 2;
    for (double g : gaps) {
      depth = std::max(depth, g + half);
      corner = std::max(corner, g + rad + half);
    }
  }
  EdgeBands b;
  // One more pixel for the antialiased edge.
  b.depth = static_cast<int>(std::ceil(depth * scale)) + 1;
  b.corner = std::max(b.depth, static_cast<int>(std::ceil(corner * scale)) + 1);
  if (b.depth < 1 || 2 * b.corner > std::min(widthPx, heightPx)) return std::nullopt;
  const double bandArea = 2.0 * (widthPx + heightPx) * b.depth;
  if (bandArea * 2 > static_cast<double>(widthPx) * heightPx) return std::nullopt;
  return b;
}

EdgePieces edgePiecesFor(const EdgeBands& bands, int width, int height) {
  const int c = bands.corner;
  const int d = bands.depth;
  return {{{0, 0, width, c}, {0, height - c, width, c}, {0, c, d, height - 2 * c}, {width - d, c, d, height - 2 * c}}};
}

}  // namespace platform::linux_impl
