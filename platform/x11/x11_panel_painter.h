#pragma once
// Puts what a panel's views draw onto its X window and works out the window's shape (the
// pixels that are drawn at all), so that the screen behind stays visible without a compositor.
//
// Two ways of painting:
// - whole: the panel is rasterised in one image and sent;
// - edge bands: a large panel that only strokes rounded rectangles along its edges (the glow)
//   is painted as four corner squares plus one short tile per edge, which the X server repeats
//   along the straight part of the edge. Only a few kilobytes cross the connection per frame.
//   The bands go to four windows of their own, one along each edge (EdgeWindows), so that a
//   compositor is told of the bands' pixels only, and one that repaints whole windows or their
//   damage's bounding box never repaints the middle of the screen.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/linux/draw_list.h"
#include "platform/linux/edge_bands.h"
#include "platform/linux/panel_shadow.h"
#include "platform/x11/x_connection.h"

// Cairo's own declaration, so that this header does not need Cairo's include path.
typedef struct _cairo_surface cairo_surface_t;

namespace platform::linux_impl {

// Runs of drawn pixels (alpha above 0) in an ARGB32 image, one rectangle per run and row, offset
// by (dx, dy).
void appendAlphaRuns(const unsigned char* data, int stride, int width, int height, int dx, int dy,
                     std::vector<PixelRect>& out);

class PanelPainter {
 public:
  // Where the edge bands go: the panel's window when none is given.
  using EdgeTargets = std::function<std::array<Drawable, 4>(const EdgePieces&)>;

  PanelPainter(Display* display, Window window, Visual* visual, int depth, double scale);
  ~PanelPainter();
  PanelPainter(const PanelPainter&) = delete;
  PanelPainter& operator=(const PanelPainter&) = delete;

  // Paints the list on content of width x height pixels unless it, the size and the shadow are
  // what was last painted (force paints anyway). With shadow margins the window is that much
  // larger and the content sits inside them over its shadow. Returns true when it painted.
  bool paint(const DrawList& list, int width, int height, bool force, ShadowMargins shadow = {});
  // The drawn pixels as last painted: of the whole panel, or with edge bands of each edge
  // window in its own coordinates.
  const std::vector<PixelRect>& shape() const { return shape_; }
  const std::vector<PixelRect>& edgeShape(int edge) const { return edgeShapes_[edge]; }
  const std::optional<EdgePieces>& edgeLayout() const { return lastLayout_; }
  void setEdgeTargets(EdgeTargets targets) { edgeTargets_ = std::move(targets); }
  // The pixel format of the windows the edge bands go to (the panel window's until set): on a
  // screen without a compositor they are opaque windows of the screen's own format, which the
  // server draws straight onto the screen instead of blending a copy of them at each change.
  // A new format drops the kept frames.
  void setEdgeFormat(Visual* visual, int depth);

 private:
  void paintWhole(const DrawList& list, int width, int height, ShadowMargins shadow);
  void paintBands(const DrawList& list, int width, int height, EdgeBands bands, bool force);
  // Paints one region of an edge-band panel from the coverage masks of its strokes.
  void paintRegion(int region, cairo_surface_t* target, const DrawList& list, double panelHeight, int left, int top);
  void putImage(cairo_surface_t* surface, Drawable target, Visual* visual, int depth, GC gc, int srcX, int srcY,
                int dstX, int dstY, int w, int h);
  // The GCs for drawables of the edge format.
  void makeEdgeGcs();
  cairo_surface_t* surfaceOf(cairo_surface_t*& cache, int w, int h);
  void releaseFrames();

  Display* display_;
  Window window_;
  Visual* visual_;
  int depth_;
  double scale_;
  GC gc_ = nullptr;
  Visual* edgeVisual_;
  int edgeDepth_;
  GC edgeGc_ = nullptr;
  GC edgeTileGc_ = nullptr;
  DrawList last_;
  int lastWidth_ = -1;
  int lastHeight_ = -1;
  ShadowMargins lastShadow_;
  std::optional<EdgePieces> lastLayout_;
  std::vector<PixelRect> shape_;
  std::vector<PixelRect> edgeShapes_[4];
  std::vector<bool> shapeDrawn_;  // which strokes showed when the shape was last worked out
  EdgeTargets edgeTargets_;
  cairo_surface_t* whole_ = nullptr;
  cairo_surface_t* content_ = nullptr;  // the content alone, under a shadow
  PanelShadow shadow_;
  cairo_surface_t* corners_[4] = {nullptr, nullptr, nullptr, nullptr};
  cairo_surface_t* hTile_ = nullptr;  // top and bottom edges
  cairo_surface_t* vTile_ = nullptr;  // left and right edges
  // The rings keep their shape from frame to frame and change only colour and strength, so
  // each stroke's coverage is rasterised once per region (4 corners, 4 edge tiles) and every
  // frame only lays the colours through these masks.
  DrawList maskGeometry_;  // the list the masks were made from (its colours do not matter)
  int maskWidth_ = -1;
  int maskHeight_ = -1;
  std::vector<cairo_surface_t*> masks_[8];
  // Frames of an edge-band panel kept on the server, by the drawn bits of their colours: the
  // four corners, then the four edge tiles.
  struct Frame {
    std::array<Pixmap, 8> pieces{};
  };
  std::map<std::vector<uint32_t>, Frame> frames_;
  std::vector<uint32_t> shownKey_;  // the frame the windows show
  // Enough for every strength one look's breathing goes through (about 200 with the rings'
  // colours to the 8 bits drawn): with fewer, the breathing never settles and keeps rendering and
  // sending frames. A list that keeps changing otherwise starts the frames afresh.
  static constexpr size_t kMaxFrames = 256;
};

}  // namespace platform::linux_impl
