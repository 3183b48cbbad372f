#pragma once
// A panel as a layer-shell surface on the overlay layer of one output: above every window and
// full-screen application, never given the keyboard, placed by its top-left anchor and margins,
// drawn from its views' draw list into shared-memory buffers at the output's scale.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/draw_list.h"
#include "platform/linux/edge_bands.h"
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
  LayerPanel(std::shared_ptr<WaylandConnection> wl, WaylandScreens& screens, LayerStack& stack, std::string name,
             Rect contentRect);
  ~LayerPanel() override;

  // Surfaces of the overlay layer sit above every window and full-screen application, on every
  // workspace, and never take the keyboard. Clicks go through an empty input region.
  void setClickThrough(bool through) override;
  void setAlpha(double alpha) override;
  // A panel with a shadow draws it itself, in a margin around its content.
  void setShadow(bool shadow) override;
  void setContentView(std::shared_ptr<View> view) override;

  void showOnTop() override;
  void hide() override;
  void setFrame(Rect frame) override;
  void setOrigin(Point origin) override;
  Rect frame() const override { return frame_; }
  bool isShown() const override { return mapped_; }
  double changedByOthersAt() const override { return changedByOthersAt_; }

  // Whether a surface is one of the panel's.
  bool owns(const wl_surface* surface) const;
  // A point of one of its surfaces (top left, y down) in the content's window coordinates.
  Point contentPoint(const wl_surface* surface, double x, double y) const;
  // The pixels it last showed, one part per surface, and where they lie.
  struct Part {
    LayoutRect placed;
    const ShmBuffer* buffer = nullptr;
    friend bool operator==(const Part&, const Part&) = default;
  };
  std::vector<Part> shownParts() const;
  // Draws the view tree when it, the size or the output's scale asks for it.
  void displayIfNeeded();

  // One layer surface of the panel: the whole panel, or with edge bands one piece along an edge,
  // so that the buffers and what the compositor repaints are the size of what is drawn.
  struct Face {
    LayerPanel* panel = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    bool configured = false;
    LayoutRect area;    // in the panel's surface rectangle (content and shadow margin), in points
    LayoutRect placed;  // on the desktop, as last sent
    std::vector<std::unique_ptr<ShmBuffer>> buffers;
    const ShmBuffer* shown = nullptr;
  };
  // From a layer surface's listener.
  void configured(Face& face, uint32_t serial);
  void closed();

 private:
  // One line of the diagnostics: where the surface went, and why.
  void trace(const std::string& what) const;
  void create();
  void destroy();
  // Moves the panel to the first output when that is another one than it is on.
  void followOutput();
  void place();
  // Places it at a new frame, drawing what changed when display is set.
  void place(Rect frame, bool display);
  void applyInputRegion();
  // The surfaces the panel shows in: one, or four along the edges when it has edge bands.
  std::vector<LayoutRect> faceAreas() const;
  std::optional<linux_impl::EdgeBands> bandsFor(const linux_impl::DrawList& list) const;
  void paint();
  void paintWhole(Face& face, ShmBuffer& buffer, const linux_impl::DrawList& list, int scale);
  void paintEdges(std::vector<ShmBuffer*>& buffers, const linux_impl::DrawList& list, int scale);
  void paintShadowed(Face& face, ShmBuffer& buffer, const linux_impl::DrawList& list, int scale);
  // Cuts out the panels above, attaches, damages and commits.
  void show(Face& face, ShmBuffer& buffer, const std::vector<PixelRect>& damage, int scale);
  // The shadow's margin in whole points (surfaces are sized in them) at this scale.
  struct Margin {
    long left = 0, top = 0, right = 0, bottom = 0;
    bool any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
    friend bool operator==(const Margin&, const Margin&) = default;
  };
  Margin wantedMargin(int scale) const;
  int outputScale() const;
  void cutOutPanelsAbove(const Face& face, ShmBuffer& buffer, int scale) const;
  ShmBuffer* freeBuffer(Face& face, int width, int height);
  const WaylandOutput* output() const;

  std::shared_ptr<WaylandConnection> wl_;
  WaylandScreens& screens_;
  LayerStack& stack_;
  std::string name_;
  Rect frame_;
  double changedByOthersAt_ = 0;
  uint32_t outputName_ = 0;
  std::vector<std::unique_ptr<Face>> faces_;
  std::optional<linux_impl::EdgeBands> bands_;  // in points, when the panel shows in edge pieces
  bool mapped_ = false;
  bool orderedIn_ = false;  // ordered front and not out since: shown wherever it goes
  bool forced_ = true;
  LayoutRect placed_;  // the whole panel: content and shadow margin
  LayoutRect content_;
  Margin margin_;
  linux_impl::PanelShadow shadow_;
  int paintedScale_ = 0;
  RingMasks rings_;
  // What was last sent: the draw list and the panels above it then.
  linux_impl::DrawList painted_;
  std::vector<Part> paintedAbove_;
};

}  // namespace platform::wayland_impl
