#pragma once
// Paths, fonts and the context a view draws into. A view describes what it draws; the desktop
// (or the in-memory one) rasterises or records it.
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/geometry.h"

namespace platform {

class Path {
 public:
  enum class Op { MoveTo, LineTo, Close, RoundedRect, Oval };
  struct Element {
    Op op;
    Point point;      // MoveTo, LineTo
    Rect rect;        // RoundedRect, Oval
    double radiusX;   // RoundedRect
    double radiusY;   // RoundedRect
    friend bool operator==(const Element&, const Element&) = default;
  };

  static Path roundedRect(Rect r, double xRadius, double yRadius) {
    Path p;
    p.elements_.push_back({Op::RoundedRect, {}, r, xRadius, yRadius});
    return p;
  }
  static Path ovalInRect(Rect r) {
    Path p;
    p.elements_.push_back({Op::Oval, {}, r, 0, 0});
    return p;
  }
  void moveTo(Point p) { elements_.push_back({Op::MoveTo, p, {}, 0, 0}); }
  void lineTo(Point p) { elements_.push_back({Op::LineTo, p, {}, 0, 0}); }
  void closePath() { elements_.push_back({Op::Close, {}, {}, 0, 0}); }

  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  const std::vector<Element>& elements() const { return elements_; }
  friend bool operator==(const Path&, const Path&) = default;

 private:
  std::vector<Element> elements_;
  double lineWidth_ = 1.0;
};

enum class FontWeight { Regular, Semibold, Heavy };

struct Font {
  double pointSize = 13;
  FontWeight weight = FontWeight::Regular;
  bool monospacedDigits = false;  // tabular figures

  static Font systemFont(double size, FontWeight w) { return {size, w, false}; }
  static Font monospacedDigitSystemFont(double size, FontWeight w) { return {size, w, true}; }
  friend bool operator==(const Font&, const Font&) = default;
};

enum class TextAlignment { Natural, Left, Center, Right };

// Attributes of text drawn into a rectangle.
struct TextStyle {
  Font font;
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Natural;
  bool truncatesTail = false;  // one line, an ellipsis where it does not fit
  // The line starts at the rectangle's top, as a button's title is placed; a label centres its
  // line in its frame instead.
  bool drawsFromTop = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// What a view's drawRect draws into; coordinates are the view's own (origin bottom left).
class DrawContext {
 public:
  virtual ~DrawContext() = default;
  virtual void fill(const Path& path, const Color& color) = 0;
  virtual void stroke(const Path& path, const Color& color) = 0;  // path.lineWidth()
  virtual void drawText(const std::string& utf8, const Rect& rect, const TextStyle& style) = 0;
  // Fills a rectangle.
  virtual void fillRect(const Rect& rect, const Color& color) = 0;
};

}  // namespace platform
