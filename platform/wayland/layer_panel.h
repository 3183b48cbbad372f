#pragma once
// A panel as a layer-shell surface on the overlay layer of one output: above every window and
// full-screen application, never given the keyboard, placed by its top-left anchor and margins,
// drawn from its views' draw list into shared-memory buffers at the output's scale.
#include <memory>
#include <utility>
#include <vector>

#include "platform/linux/draw_list.h"
#include "platform/linux/panel_shadow.h"
#include "platform/panel.h"
#include "platform/wayland/ring_masks.h"
#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_screens.h"

struct wl_surface;
struct zwlr_layer_surface_v1;

namespace platform::wayland_impl {

class LayerPanel;

// The order the panels were last ordered front in, bottom to top. Compositors stack the
// surfaces of one layer differently (some put the newest on top, sway before its scene graph
// puts it at the bottom) and no request restacks them, so each panel cuts out of its own
// pixels those of the panels meant to lie above it: the result is the same in either order.
class LayerStack {
 public:
  virtual ~LayerStack() = default;
  virtual void raised(LayerPanel& panel) = 0;
  virtual void removed(LayerPanel& panel) = 0;
  // The mapped panels meant to lie above this one, bottom to top.
  virtual std::vector<const LayerPanel*> above(const LayerPanel& panel) const = 0;
};

class LayerPanel : public Panel {
 public:
  LayerPanel(std::shared_ptr<WaylandConnection> wl, WaylandScreens& screens, LayerStack& stack, Rect contentRect);
  ~LayerPanel() override;

  // Layer surfaces of the overlay layer already sit above every window: level, sharing,
  // collection behaviour, shadow and hiding on deactivation are kept as settings only.
  void setIgnoresMouseEvents(bool ignores) override;
  void setAlphaValue(double alpha) override;
  // A panel with a shadow draws it itself, in a margin around its content.
  void setHasShadow(bool shadow) override;
  void setContentView(std::shared_ptr<View> view) override;

  void orderFrontRegardless() override;
  void orderOut() override;
  void setFrame(Rect frame, bool display) override;
  void setFrameOrigin(Point origin) override;
  Rect frame() const override { return frame_; }
  bool isVisible() const override { return mapped_; }

  wl_surface* surface() const { return surface_; }
  // Where the panel's surface lies (its content and the shadow's margin) and the pixels it last
  // showed (nothing before the first paint).
  LayoutRect placed() const { return placed_; }
  // A point of the surface (top left, y down) in the content's window coordinates.
  Point contentPoint(double x, double y) const {
    return {x - static_cast<double>(margin_.left),
            static_cast<double>(content_.height) - (y - static_cast<double>(margin_.top))};
  }
  const ShmBuffer* shown() const { return shown_; }
  // Draws the view tree when it, the size or the output's scale asks for it.
  void displayIfNeeded();

  // From the layer surface's listener.
  void configured(uint32_t serial);
  void closed();

 private:
  void create();
  void destroy();
  // Moves the panel to the first output when that is another one than it is on.
  void followOutput();
  void place();
  void applyInputRegion();
  void paint();
  void paintShadowed(ShmBuffer& buffer, const linux_impl::DrawList& list, int scale);
  // Cuts out the panels above, attaches, damages and commits.
  void show(ShmBuffer& buffer, const std::vector<Strip>& damage, int scale);
  // The shadow's margin in whole points (surfaces are sized in them) at this scale.
  struct Margin {
    long left = 0, top = 0, right = 0, bottom = 0;
    bool any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
    friend bool operator==(const Margin&, const Margin&) = default;
  };
  Margin wantedMargin(int scale) const;
  int outputScale() const;
  void cutOutPanelsAbove(unsigned char* data, int stride, int scale) const;
  ShmBuffer* freeBuffer(int width, int height);
  const WaylandOutput* output() const;

  std::shared_ptr<WaylandConnection> wl_;
  WaylandScreens& screens_;
  LayerStack& stack_;
  Rect frame_;
  const ShmBuffer* shown_ = nullptr;
  uint32_t outputName_ = 0;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  bool configured_ = false;
  bool mapped_ = false;
  bool orderedIn_ = false;  // ordered front and not out since: shown wherever it goes
  bool forced_ = true;
  LayoutRect placed_;
  LayoutRect content_;
  Margin margin_;
  linux_impl::PanelShadow shadow_;
  int paintedScale_ = 0;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
  RingMasks rings_;
  // What was last sent: the draw list and the panels above it then.
  linux_impl::DrawList painted_;
  std::vector<std::pair<LayoutRect, const ShmBuffer*>> paintedAbove_;
};

}  // namespace platform::wayland_impl
