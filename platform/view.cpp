#include "platform/view.h"

#include <algorithm>


namespace platform {

View::View(Rect frame) : frame_(frame) {}

View::~View() {
  for (auto& s : subviews_) s->superview_ = nullptr;
}

void View::markChanged() {
  needsDisplay_ = true;
  if (superview_ != nullptr) superview_->needsDisplay_ = true;
}

void View::setFrame(Rect r) {
  if (r == frame_) return;
  frame_ = r;
  markChanged();
}

void View::setHidden(bool h) {
  if (h == hidden_) return;
  hidden_ = h;
  markChanged();
}

void View::addSubview(const std::shared_ptr<View>& v) {
  if (!v || v.get() == this) return;
  v->removeFromSuperview();
  v->superview_ = this;
  v->setWindowForTree(window_);
  subviews_.push_back(v);
  markChanged();
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (parent == nullptr) return;
  // Keep this view alive until it is unlinked: the parent may hold the last reference.
  auto self = shared_from_this();
  auto& list = parent->subviews_;
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == this; }),
             list.end());
  superview_ = nullptr;
  setWindowForTree(nullptr);
  parent->needsDisplay_ = true;
}

void View::setBoxCornerRadius(double r) {
  hasBox_ = true;
  box_.cornerRadius = r;
  markChanged();
}

void View::setBoxBorderWidth(double w) {
  hasBox_ = true;
  box_.borderWidth = w;
  markChanged();
}

void View::setBoxFill(Color c) {
  if (hasBox_ && box_.fill == c) return;
  hasBox_ = true;
  box_.fill = c;
  markChanged();
}

void View::setBoxBorderColor(Color c) {
  if (hasBox_ && box_.borderColor == c) return;
  hasBox_ = true;
  box_.borderColor = c;
  markChanged();
}

void View::setNeedsDisplay(bool n) { needsDisplay_ = n; }

bool View::treeNeedsDisplay() const {
  if (needsDisplay_) return true;
  return std::any_of(subviews_.begin(), subviews_.end(), [](const auto& s) { return s->treeNeedsDisplay(); });
}

void View::clearTreeNeedsDisplay() {
  needsDisplay_ = false;
  for (auto& s : subviews_) s->clearTreeNeedsDisplay();
}

Panel* View::window() const { return window_; }

void View::setWindowForTree(Panel* p) {
  window_ = p;
  for (auto& s : subviews_) s->setWindowForTree(p);
}

View* View::hitTest(Point p) {
  if (hidden_ || !frame_.contains(p)) return nullptr;
  Point local{p.x - frame_.x, p.y - frame_.y};
  // Later subviews lie on top.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (View* hit = (*it)->hitTest(local)) return hit;
  }
  return this;
}

void View::drawRect(DrawContext&, Rect) {}
HandlerExit View::mouseDown(const MouseEvent&) { return std::nullopt; }
bool View::takesClicks() const { return false; }

std::shared_ptr<Label> Label::labelWithString(const std::string& text) { return std::make_shared<Label>(text); }

Label::Label(const std::string& text) : View({0, 0, 0, 0}), text_(text) {
  style_.font = Font::systemFont(13, FontWeight::Regular);
  style_.color = Color::black();
}

void Label::setStringValue(const std::string& s) {
  if (s == text_) return;
  text_ = s;
  markChanged();
}
void Label::setFont(Font f) {
  style_.font = f;
  markChanged();
}
void Label::setTextColor(Color c) {
  style_.color = c;
  markChanged();
}
void Label::setAlignment(TextAlignment a) {
  style_.alignment = a;
  markChanged();
}
void Label::setTruncatesLastVisibleLine(bool t) {
  style_.truncatesTail = t;
  markChanged();
}

void Label::drawRect(DrawContext& ctx, Rect) {
  if (!text_.empty()) ctx.drawText(text_, bounds(), style_);
}

void ViewRenderer::render(View& root) { renderView(root); }

void ViewRenderer::renderView(View& v) {
  if (v.isHidden()) return;
  pushOrigin({v.frame().x, v.frame().y});
  DrawContext& ctx = context();
  const Box& box = v.box();
  if (v.hasBox()) {
    Rect b = v.bounds();
    double r = box.cornerRadius;
    if (box.fill && box.fill->alpha > 0) {
      ctx.fill(Path::roundedRect(b, r, r), *box.fill);
    }
    if (box.borderWidth > 0 && box.borderColor && box.borderColor->alpha > 0) {
      // The border lies inside the bounds.
      double w = box.borderWidth;
      Path border = Path::roundedRect(b.insetBy(w / 2, w / 2), std::max(0.0, r - w / 2), std::max(0.0, r - w / 2));
      border.setLineWidth(w);
      ctx.stroke(border, *box.borderColor);
    }
  }
  v.drawRect(ctx, v.bounds());
  // Copy: drawing must not be disturbed by a tree change.
  auto children = v.subviews();
  for (auto& s : children) renderView(*s);
  popOrigin();
}

}  // namespace platform
