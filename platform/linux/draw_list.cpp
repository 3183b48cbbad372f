#include "platform/linux/draw_list.h"

#include <algorithm>

namespace platform::linux_impl {

namespace {

Rect moved(Rect r, Point o) { return {r.x + o.x, r.y + o.y, r.width, r.height}; }

class RecordingContext : public DrawContext {
 public:
  explicit RecordingContext(DrawList& out) : out_(out) {}
  Point origin;

  void fill(const Path& path, const Color& color) override {
    out_.push_back({DrawOp::Kind::Fill, path, origin, color, {}, {}, {}});
  }
  void stroke(const Path& path, const Color& color) override {
    out_.push_back({DrawOp::Kind::Stroke, path, origin, color, {}, {}, {}});
  }
  void drawText(const std::string& utf8, const Rect& rect, const TextStyle& style) override {
    out_.push_back({DrawOp::Kind::Text, {}, {}, style.color, moved(rect, origin), utf8, style});
  }
  void fillRect(const Rect& rect, const Color& color) override {
    out_.push_back({DrawOp::Kind::FillRect, {}, {}, color, moved(rect, origin), {}, {}});
  }

 private:
  DrawList& out_;
};

class RecordingRenderer : public ViewRenderer {
 public:
  explicit RecordingRenderer(DrawList& out) : ctx_(out) {}
  void pushOrigin(Point o) override {
    stack_.push_back(ctx_.origin);
    ctx_.origin = {ctx_.origin.x + o.x, ctx_.origin.y + o.y};
  }
  void popOrigin() override {
    if (stack_.empty()) return;
    ctx_.origin = stack_.back();
    stack_.pop_back();
  }
  DrawContext& context() override { return ctx_; }

 private:
  RecordingContext ctx_;
  std::vector<Point> stack_;
};

}  // namespace

bool sameGeometry(const DrawList& a, const DrawList& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DrawOp& x, const DrawOp& y) {
    return x.kind == y.kind && x.path == y.path && x.origin == y.origin && x.rect == y.rect && x.text == y.text &&
           x.style == y.style;
  });
}

DrawList recordViewTree(View& root) {
  DrawList out;
  RecordingRenderer renderer(out);
  // The content view fills the panel: its own origin does not move what it draws.
  renderer.pushOrigin({-root.frame().x, -root.frame().y});
  renderer.render(root);
  renderer.popOrigin();
  return out;
}

}  // namespace platform::linux_impl
