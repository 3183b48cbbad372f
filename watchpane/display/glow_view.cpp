#include "watchpane/display/glow_view.h"

#include <array>
#include <cmath>

#include "platform/drawing.h"

namespace watchpane::display {

namespace {

struct Ring {
  double threshold;  // drawn only when width and height both exceed it
  double inset;
  double radius;
  double alphaFactor;
  double lineWidth;
};

// Outermost first: wider and fainter towards the inside.
constexpr std::array<Ring, 4> kRings = {{
    {23, 1.5, 11, 0.95, 3.2},
    {29, 4.5, 13, 0.46, 6},
    {38, 9, 15, 0.24, 10},
    {50, 15, 18, 0.11, 16},
}};

}  // namespace

ScopedGlowView::ScopedGlowView(platform::Rect frame, platform::Color accentColor)
    : platform::View(frame), accentColor_(accentColor) {}

void ScopedGlowView::drawRect(platform::DrawContext& ctx, platform::Rect) {
  const platform::Color base = paused ? platform::Color::systemOrange() : accentColor_;
  const double strength = std::sin(phase) * 0.22 + 0.78;
  const platform::Rect b = bounds();
  for (const Ring& ring : kRings) {
    if (!(b.width > ring.threshold && b.height > ring.threshold)) continue;
    platform::Path path = platform::Path::roundedRect(b.insetBy(ring.inset, ring.inset), ring.radius, ring.radius);
    path.setLineWidth(ring.lineWidth);
    ctx.stroke(path, base.withAlphaComponent(strength * ring.alphaFactor));
  }
}

}  // namespace watchpane::display
