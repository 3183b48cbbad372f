#include "platform/wayland/wayland_screens.h"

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
  // Surfaces are placed on whole logical units.
  auto whole = [](double v) { return static_cast<long>(std::llround(v)); };
  const long width = whole(r.width);
  const long height = whole(r.height);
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

class WaylandScreen : public Screen {
 public:
  WaylandScreen(const WaylandScreens& screens, uint32_t globalName) : screens_(screens), globalName_(globalName) {}

  Rect frame() const override {
    auto list = screens_.ordered();
    if (list.empty()) return last_;
    const LayoutRect first = logicalRect(*list.front());
    for (const WaylandOutput* o : list) {
      if (o->globalName == globalName_) last_ = toDesktop(logicalRect(*o), first);
    }
    return last_;
  }
  Rect visibleFrame() const override { return frame(); }

 private:
  const WaylandScreens& screens_;
  uint32_t globalName_;
  // An output that went away keeps the frame it last had.
  mutable Rect last_;
};

}  // namespace

WaylandScreens::WaylandScreens(std::shared_ptr<WaylandConnection> wl) : wl_(std::move(wl)) {
  if (const char* name = std::getenv("WATCHPANE_OUTPUT")) wanted_ = name;
}

std::vector<const WaylandOutput*> WaylandScreens::ordered() const { return orderOutputs(wl_->outputs(), wanted_); }

std::vector<std::shared_ptr<Screen>> WaylandScreens::screens() {
  std::vector<std::shared_ptr<Screen>> out;
  for (const WaylandOutput* o : ordered()) {
    if (logicalRect(*o).width <= 0 || logicalRect(*o).height <= 0) continue;
    out.push_back(std::make_shared<WaylandScreen>(*this, o->globalName));
  }
  return out;
}

}  // namespace platform::wayland_impl
