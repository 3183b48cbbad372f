#include "platform/wayland/wayland_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::wayland_impl {

LayoutRect logicalRect(const WaylandOutput& o) {
  if (o.logicalKnown) return {o.x, o.y, o.width, o.height};
  const int32_t scale = o.scale > 0 ? o.scale : 1;
  return {o.x, o.y, o.modeWidth / scale, o.modeHeight / scale};
}

Rect toDesktop(const LayoutRect& r, const LayoutRect& first) {
  return {static_cast<double>(r.x - first.x), static_cast<double>(first.y + first.height - (r.y + r.height)),
          static_cast<double>(r.width), static_cast<double>(r.height)};
}

LayoutRect toLayout(const Rect& r, const LayoutRect& first) {
  // Surfaces are placed on whole logical units. A frame from outside (a mark file's far-off
  // point) is held where every later sum and scaling in pixels stays within range, as on X.
  static constexpr double kFarthest = 1 << 22;
  auto whole = [](double v) {
    if (std::isnan(v)) v = 0;
    return static_cast<long>(std::llround(std::clamp(v, -kFarthest, kFarthest)));
  };
  const long width = std::max(0L, whole(r.width));
  const long height = std::max(0L, whole(r.height));
  return {first.x + whole(r.x), first.y + first.height - whole(r.y) - height, width, height};
}

std::vector<const WaylandOutput*> orderOutputs(std::vector<const WaylandOutput*> outputs, const std::string& wanted) {
  if (wanted.empty()) return outputs;
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i]->name == wanted) {
      const WaylandOutput* named = outputs[i];
      outputs.erase(outputs.begin() + static_cast<long>(i));
      outputs.insert(outputs.begin(), named);
      break;
    }
  }
  return outputs;
}

namespace {

// The screen at a place of the list: the first one is whichever output is first now.
class WaylandScreen : public Screen {
 public:
  WaylandScreen(const WaylandScreens& screens, size_t index) : screens_(screens), index_(index) {}

  Rect frame() const override {
    auto list = screens_.ordered();
    if (index_ >= list.size()) return last_;
    last_ = toDesktop(logicalRect(*list[index_]), logicalRect(*list.front()));
    return last_;
  }
  Rect visibleFrame() const override { return frame(); }

 private:
  const WaylandScreens& screens_;
  size_t index_;
  // With fewer outputs than its place, a screen keeps the frame it last had.
  mutable Rect last_;
};

}  // namespace

WaylandScreens::WaylandScreens(std::shared_ptr<WaylandConnection> wl) : wl_(std::move(wl)) {
  if (const char* name = std::getenv("WATCHPANE_OUTPUT")) wanted_ = name;
}

std::vector<const WaylandOutput*> WaylandScreens::ordered() const {
  // An output just announced has no size until its own events come.
  std::vector<const WaylandOutput*> sized;
  for (const WaylandOutput* o : wl_->outputs()) {
    if (logicalRect(*o).width > 0 && logicalRect(*o).height > 0) sized.push_back(o);
  }
  if (wanted_.empty() && !sized.empty()) wanted_ = sized.front()->name;
  return orderOutputs(std::move(sized), wanted_);
}

std::vector<std::shared_ptr<Screen>> WaylandScreens::screens() {
  std::vector<std::shared_ptr<Screen>> out;
  const size_t count = ordered().size();
  for (size_t i = 0; i < count; ++i) out.push_back(std::make_shared<WaylandScreen>(*this, i));
  return out;
}

}  // namespace platform::wayland_impl
