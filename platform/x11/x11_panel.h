#pragma once
// A panel as an override-redirect X window: above managed windows, unmanaged (no focus, every
// workspace, out of the window cycle), on a 32-bit ARGB visual where the server has one.
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "platform/linux/draw_list.h"
#include "platform/linux/panel_shadow.h"
#include "platform/x11/x11_panel_painter.h"
#include "platform/x11/x11_screens.h"
#include "platform/x11/x11_stacking.h"
#include "platform/x11/x_connection.h"
#include "common/trace.h"
#include "platform/panel.h"
#include "platform/system.h"

namespace platform::linux_impl {

// What the panels of one application share.
struct PanelHost {
  std::shared_ptr<XConnection> x;
  X11Screens* screens = nullptr;
  X11Stacking* stacking = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  std::function<X11Stacking::Own(Window)> ownership;
  Clock* clock = nullptr;
  int shapeEvent = 0;  // the SHAPE extension's first event number, 0 without it
  // A compositing manager runs: it blends the transparent pixels itself, and a bounding shape
  // would only get in its way (it paints shaped ARGB windows as if their edges were opaque).
  const bool* compositing = nullptr;
  // The screen's own opaque format, for edge windows while no compositor runs (null where it is
  // not 24-bit true colour in 32-bit pixels, the layout the painter's images have).
  Visual* opaqueVisual = nullptr;
  int opaqueDepth = 0;
  Colormap opaqueColormap = 0;
};

class X11Panel : public Panel {
 public:
  X11Panel(const PanelHost& host, std::string name, Rect contentRect);
  ~X11Panel() override;

  // An override-redirect window is unmanaged: no focus, every workspace, out of the window
  // cycle. Clicks go through an empty input shape; the shadow is drawn by the panel itself
  // while a compositing manager runs.
  void setClickThrough(bool through) override;
  void setAlpha(double alpha) override;
  void setShadow(bool shadow) override;

  void setContentView(std::shared_ptr<View> view) override;

  void showOnTop() override;
  void hide() override;
  void setFrame(Rect frame) override;
  void setOrigin(Point origin) override;
  // Where the panel is now, in the desktop's current coordinates: after the reference monitor
  // moved, that is no longer the rectangle last set.
  Rect frame() const override;
  bool isShown() const override;
  double changedByOthersAt() const override { return changedByOthersAt_; }
  // An event about one of its windows: what another client did to it is undone at once.
  void observe(const XEvent& event);

  Window xWindow() const { return window_; }
  bool mapped() const { return mapped_; }
  // Whether an X window is one of the panel's (its own, or one of its edge windows), and
  // whether that window is on screen now.
  bool owns(Window w) const;
  bool shows(Window w) const;
  // Where the content's top-left corner lies in one of the panel's windows, in pixels.
  std::pair<double, double> contentOrigin(Window w) const;
  // The content's height in pixels and the pixels per point: with contentOrigin, what turns a
  // click's window position into the views' points.
  double height() const { return static_cast<double>(content_.height); }
  double scale() const { return host_.screens->scale(); }
  // The whole window in root coordinates, shadow included.
  XRect windowRect() const;
  // Draws the view tree when it or the window asks for it.
  void displayIfNeeded();
  // The window's content was lost (exposed): paint everything again at the next display.
  void invalidate() { forced_ = true; }
  const PanelPainter& painter() const { return painter_; }
  // Sets the bounding region and the room for the shadow again after the compositing manager
  // came or went.
  void refreshShape();

 private:
  // The bounding shape last sent to one window.
  struct ShapeSent {
    std::vector<PixelRect> rects;
    bool sent = false;
    bool whole = false;
  };
  // One line of the diagnostics: where the surface went, and why.
  void trace(const std::string& what) const;
  // The last requests of ours that configured, mapped, unmapped or re-propertied a window: the
  // events they cause carry those numbers, and a change with a later number is another's.
  struct Watch {
    Window window = 0;
    unsigned long configured = 0, mapped = 0, unmapped = 0, property = 0, shaped = 0;
    static Watch since(Display* d, Window w) {
      const unsigned long last = NextRequest(d) - 1;
      return {w, last, last, last, last, last};
    }
  };
  Watch* watchOf(Window w);
  // Records a shape request of ours on one of its windows.
  void shaped(Window w);
  bool wantsMapped(Window w) const;
  XRect geometrySent(Window w) const;
  void changedByOthers(Window w, const std::string& what);
  void raise(Window w);
  void paint();
  void applyBoundingShape();
  void setBoundingShape(Window w, ShapeSent& shown, const std::vector<PixelRect>& want);
  void applyInputShape();
  void applyEdgeInputShape(Window w);
  void applyOpacity(Window w);
  // An edge-band panel shows in four windows along its edges instead of its own: they are
  // made, placed and sized for the layout, and mapped or unmapped with the panel.
  std::array<Drawable, 4> placeEdges(const EdgePieces& layout);
  void showWindows();
  // Whether edge windows are to be opaque now: no compositor blends them, so the server need
  // not either (an alpha channel makes it keep a copy of each window and blend it onto the
  // screen at every change).
  bool wantsOpaqueEdges() const;
  // Makes the edge windows again in the format wanted now, when the compositor came or went.
  void remakeEdgesIfNeeded();
  bool usesEdges() const { return painter_.edgeLayout().has_value(); }
  void moveResize(const XRect& content);
  bool compositing() const { return host_.compositing != nullptr && *host_.compositing; }
  ShadowMargins wantedMargins() const;

  PanelHost host_;
  std::string name_;
  Window window_ = 0;
  Rect frame_;
  XRect content_;           // the content in root coordinates
  ShadowMargins margins_;   // room around it for the shadow
  XRect windowShown_;       // the window's geometry as last sent
  bool mapped_ = false;
  bool forced_ = true;
  bool windowMapped_ = false;
  ShapeSent shape_;
  std::array<Window, 4> edges_{};
  std::array<XRect, 4> edgesShown_{};  // each edge window's geometry as last sent
  std::array<bool, 4> edgesMapped_{};
  std::array<ShapeSent, 4> edgeShapes_;
  bool edgesOpaque_ = false;  // the format the edge windows were made in
  PanelPainter painter_;
  std::array<Watch, 5> watch_{};  // the panel's window, then its edge windows
  double changedByOthersAt_ = 0;
};

}  // namespace platform::linux_impl
