#include "platform/fake/fake_desktop.h"

namespace platform::fake {

void RecordingContext::fill(const Path& path, const Color& color) {
  ops.push_back({DrawOp::Kind::Fill, path, color, {}, {}, {}, origin});
}
void RecordingContext::stroke(const Path& path, const Color& color) {
  ops.push_back({DrawOp::Kind::Stroke, path, color, {}, {}, {}, origin});
}
void RecordingContext::drawText(const std::string& utf8, const Rect& rect, const TextStyle& style) {
  ops.push_back({DrawOp::Kind::Text, {}, style.color, utf8, rect, style, origin});
}
void RecordingContext::fillRect(const Rect& rect, const Color& color) {
  ops.push_back({DrawOp::Kind::FillRect, {}, color, {}, rect, {}, origin});
}

std::vector<DrawOp> drawnBy(View& view) {
  RecordingContext ctx;
  view.drawRect(ctx, view.bounds());
  return ctx.ops;
}

namespace {
class RecordingRenderer : public ViewRenderer {
 public:
  void pushOrigin(Point o) override {
    stack_.push_back(ctx_.origin);
    ctx_.origin = {ctx_.origin.x + o.x, ctx_.origin.y + o.y};
  }
  void popOrigin() override {
    ctx_.origin = stack_.back();
    stack_.pop_back();
  }
  DrawContext& context() override { return ctx_; }
  RecordingContext ctx_;

 private:
  std::vector<Point> stack_;
};
}  // namespace

std::vector<DrawOp> drawnByTree(View& root) {
  RecordingRenderer r;
  // The root's own origin is the panel's content origin: draw it at (0, 0).
  r.pushOrigin({-root.frame().x, -root.frame().y});
  r.render(root);
  return r.ctx_.ops;
}

}  // namespace platform::fake
