#pragma once
// What a panel's view tree draws, recorded as a list of operations in the panel's own
// coordinates (origin bottom left, y up), so that a panel can tell whether anything changed and
// rasterise only where something is drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing.h"
#include "platform/view.h"

namespace platform::linux_impl {

struct DrawOp {
  enum class Kind { Fill, Stroke, Text, FillRect };
  Kind kind = Kind::Fill;
  Path path;       // Fill, Stroke: in the coordinates of the view that drew it
  Point origin;    // that view's origin in the panel
  Color color;
  Rect rect;       // Text, FillRect: in panel coordinates
  std::string text;
  TextStyle style;
  // sameGeometry compares every field but the colour: a field added here is compared there too.
  friend bool operator==(const DrawOp&, const DrawOp&) = default;
};

using DrawList = std::vector<DrawOp>;

// Walks a view tree and records what it draws.
DrawList recordViewTree(View& root);

// Whether two lists draw the same shapes, whatever their colours.
bool sameGeometry(const DrawList& a, const DrawList& b);

// The list rasterised on a transparent panel of width x height pixels at scale pixels per point:
// premultiplied ARGB words, rows top to bottom.
std::vector<uint32_t> rasterise(const DrawList& list, int width, int height, double scale = 1);

}  // namespace platform::linux_impl
