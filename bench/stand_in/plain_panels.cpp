// A stand-in for the overlay's glow on any desktop: four plain, opaque panels where the glow's
// edge bands lie (42 points deep at the top and bottom, 24 at the sides), each given a new
// colour every 80 ms, made through the same platform layer as the overlay's panels: layer-shell
// surfaces on a compositor with the layer shell, X windows elsewhere. What the display server or
// compositor spends on it is what it spends on any four edge surfaces changing as often.
//
//   bench_plain_panels SECONDS
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/session/linux_platform.h"
#include "platform/view.h"

int main(int argc, char** argv) {
  const double seconds = argc == 2 ? std::atof(argv[1]) : 30;
  auto desktop = platform::linux_impl::LinuxPlatform::create();
  platform::Platform& p = desktop->platform();
  auto screens = p.application.screens();
  if (screens.empty()) return 1;
  const platform::Rect f = screens.front()->frame();
  constexpr double kCorner = 42;
  constexpr double kSide = 24;
  if (f.width <= 2 * kCorner || f.height <= 2 * kCorner) return 2;
  // Frames with the origin at the bottom left, y up.
  const std::vector<platform::Rect> pieces{{f.x, f.y + f.height - kCorner, f.width, kCorner},
                                           {f.x, f.y, f.width, kCorner},
                                           {f.x, f.y + kCorner, kSide, f.height - 2 * kCorner},
                                           {f.x + f.width - kSide, f.y + kCorner, kSide, f.height - 2 * kCorner}};
  std::vector<std::shared_ptr<platform::Panel>> panels;
  std::vector<std::shared_ptr<platform::View>> views;
  for (const auto& r : pieces) {
    auto panel = p.application.createPanel(r, 0, 2, false);
    if (!panel) return 1;
    panel->setOpaque(true);
    panel->setIgnoresMouseEvents(true);
    panel->setLevel(25);
    auto view = std::make_shared<platform::View>(platform::Rect{0, 0, r.width, r.height});
    view->setWantsLayer(true);
    panel->setContentView(view);
    panel->orderFrontRegardless();
    panels.push_back(panel);
    views.push_back(view);
  }
  const double end = p.clock.absoluteTime() + seconds;
  for (int tick = 0; p.clock.absoluteTime() < end; ++tick) {
    const double shade = (tick % 24) / 24.0;
    for (auto& v : views) {
      v->setLayerBackgroundColor(platform::Color::calibrated(0, 0.62 * shade, 0.66 * shade, 1));
      v->setNeedsDisplay(true);
    }
    p.application.runUntilDate(p.clock.absoluteTime() + 0.08);
  }
  return 0;
}
