#pragma once
// Views and labels: a tree of rectangles that draw themselves. The same classes serve the real
// desktop and the in-memory one; only the DrawContext they draw into differs.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/drawing.h"
#include "platform/events.h"
#include "platform/geometry.h"

namespace platform {

class Panel;

// A rounded box a view draws under its own content: a fill and a border inside its bounds.
struct Box {
  double cornerRadius = 0;
  double borderWidth = 0;
  std::optional<Color> fill;
  std::optional<Color> borderColor;
  friend bool operator==(const Box&, const Box&) = default;
};

// Exit status requested by an event handler; the run loop stops pumping at once when set.
using HandlerExit = std::optional<int>;

class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect frame() const { return frame_; }
  void setFrame(Rect r);
  Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }

  bool isHidden() const { return hidden_; }
  void setHidden(bool h);

  void addSubview(const std::shared_ptr<View>& v);
  void removeFromSuperview();
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }

  // The box under the view's content; a view has one once any of its values is set.
  bool hasBox() const { return hasBox_; }
  const Box& box() const { return box_; }
  void setBoxCornerRadius(double r);
  void setBoxBorderWidth(double w);
  void setBoxFill(Color c);
  void setBoxBorderColor(Color c);

  bool needsDisplay() const { return needsDisplay_; }
  void setNeedsDisplay(bool n);
  // True when this view or any view below it needs display; clearTreeNeedsDisplay resets all.
  bool treeNeedsDisplay() const;
  void clearTreeNeedsDisplay();

  // The panel whose content view tree holds this view, if any.
  Panel* window() const;
  void setWindowForTree(Panel* p);

  // Deepest visible view containing the point, given in this view's superview coordinates.
  View* hitTest(Point pointInSuperview);

  // What the view draws over its box, in its own coordinates; the renderer draws the box
  // (fill, border) first and the subviews after, each in its own coordinates.
  virtual void drawRect(DrawContext& ctx, Rect dirtyRect);
  virtual HandlerExit mouseDown(const MouseEvent& event);
  // Whether a click on the view acts on it (a button); the overlay never becomes the active
  // application, so every other view lets the click go.
  virtual bool takesClicks() const;

 protected:
  void markChanged();

 private:
  Rect frame_;
  bool hidden_ = false;
  bool hasBox_ = false;
  Box box_;
  bool needsDisplay_ = true;
  View* superview_ = nullptr;
  Panel* window_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
};

// A one-line text label (not editable, not selectable, no bezel, no background of its own).
class Label : public View {
 public:
  static std::shared_ptr<Label> labelWithString(const std::string& text);
  explicit Label(const std::string& text);

  const std::string& stringValue() const { return text_; }
  void setStringValue(const std::string& s);
  const TextStyle& style() const { return style_; }
  void setFont(Font f);
  void setTextColor(Color c);
  void setAlignment(TextAlignment a);
  void setTruncatesLastVisibleLine(bool t);  // one line, truncating at the tail

  void drawRect(DrawContext& ctx, Rect dirtyRect) override;

 private:
  std::string text_;
  TextStyle style_;
};

// Walks a view tree and draws it: box, drawRect, subviews, each in its own coordinates.
// translate(dx, dy) moves the context origin; implementations pass a lambda over their context.
class ViewRenderer {
 public:
  virtual ~ViewRenderer() = default;
  virtual void pushOrigin(Point originInParent) = 0;
  virtual void popOrigin() = 0;
  virtual DrawContext& context() = 0;
  void render(View& root);

 private:
  void renderView(View& v);
};

}  // namespace platform
