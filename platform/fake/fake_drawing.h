#pragma once
// A drawing context that records what views drew.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

struct DrawOp {
  enum class Kind { Fill, Stroke, Text, FillRect };
  Kind kind;
  Path path;           // Fill, Stroke (lineWidth inside)
  Color color;
  std::string text;    // Text
  Rect rect;           // Text, FillRect
  TextStyle style;     // Text
  Point origin;        // the drawing view's origin in the root view's coordinates
};

class RecordingContext : public DrawContext {
 public:
  void fill(const Path& path, const Color& color) override;
  void stroke(const Path& path, const Color& color) override;
  void drawText(const std::string& utf8, const Rect& rect, const TextStyle& style) override;
  void fillRect(const Rect& rect, const Color& color) override;

  std::vector<DrawOp> ops;
  Point origin;
};

// What a view's own drawRect draws (no layer, no subviews), in its own coordinates.
std::vector<DrawOp> drawnBy(View& view);
// What the whole tree draws, layers included, each op with the drawing view's origin.
std::vector<DrawOp> drawnByTree(View& root);

}  // namespace platform::fake
