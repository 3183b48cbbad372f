#pragma once
// The soft shadow under a panel that asks for one, drawn by us when a compositing manager
// blends it with what lies below (without one, X would show it as a black band). It follows
// the alpha of what the panel draws, like the desktop's own window shadows.
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::linux_impl {

// Room around the content for the shadow, in pixels.
struct ShadowMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
  friend bool operator==(const ShadowMargins&, const ShadowMargins&) = default;
};

// The shadow's look, in points.
inline constexpr double kShadowBlur = 4;      // standard deviation of the blur
inline constexpr double kShadowOffsetY = 3;   // downwards
inline constexpr double kShadowAlpha = 0.45;  // of black, under fully drawn content

ShadowMargins shadowMarginsFor(double scale);

class PanelShadow {
 public:
  PanelShadow() = default;
  ~PanelShadow();
  PanelShadow(const PanelShadow&) = delete;
  PanelShadow& operator=(const PanelShadow&) = delete;

  // Clears target (the content's size grown by the margins) and paints the shadow of content
  // (premultiplied ARGB32) with the content over it. The blur is redone only when the
  // content's alpha changed.
  void paint(cairo_surface_t* content, cairo_surface_t* target, ShadowMargins margins, double scale);

 private:
  std::vector<unsigned char> alpha_;  // the content's alpha as last blurred
  ShadowMargins margins_;
  cairo_surface_t* mask_ = nullptr;  // A8, target-sized, the blurred alpha
};

}  // namespace platform::linux_impl
