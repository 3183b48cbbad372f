#include "platform/x11/x11_panel_painter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <X11/Xutil.h>

#include "platform/linux/cairo_painter.h"

namespace platform::linux_impl {

namespace {

// Edge tiles are this long; the server repeats them along the straight part of each edge.
constexpr int kTileLength = 32;

void clearSurface(cairo_t* cr) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

void renderInto(cairo_surface_t* surface, const DrawList& list, double panelHeight, double left, double top,
                double scale) {
  cairo_t* cr = cairo_create(surface);
  clearSurface(cr);
  paintDrawList(cr, list, panelHeight, left, top, scale);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

uint8_t alphaAt(cairo_surface_t* s, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(s) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
  uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
  return static_cast<uint8_t>(px >> 24);
}

// Consecutive lines (rows or columns) with something drawn, as rectangles along the strip.
void appendLines(cairo_surface_t* tile, bool rows, int x, int y, int along, std::vector<PixelRect>& out) {
  const int n = rows ? cairo_image_surface_get_height(tile) : cairo_image_surface_get_width(tile);
  int start = -1;
  for (int i = 0; i <= n; ++i) {
    bool drawn = i < n && (rows ? alphaAt(tile, 0, i) : alphaAt(tile, i, 0)) > 0;
    if (drawn && start < 0) start = i;
    if (!drawn && start >= 0) {
      if (rows) {
        out.push_back({x, y + start, along, i - start});
      } else {
        out.push_back({x + start, y, i - start, along});
      }
      start = -1;
    }
  }
}

}  // namespace

void appendAlphaRuns(const unsigned char* data, int stride, int width, int height, int dx, int dy,
                     std::vector<PixelRect>& out) {
  std::vector<size_t> previous;  // runs of the row above, to extend instead of repeating them
  std::vector<size_t> current;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    current.clear();
    int x = 0;
    while (x < width) {
      while (x < width && (row[x] >> 24) == 0) ++x;
      if (x >= width) break;
      int start = x;
      while (x < width && (row[x] >> 24) != 0) ++x;
      PixelRect run{dx + start, dy + y, x - start, 1};
      bool extended = false;
      for (size_t i : previous) {
        PixelRect& p = out[i];
        if (p.x == run.x && p.width == run.width && p.y + p.height == run.y) {
          ++p.height;
          current.push_back(i);
          extended = true;
          break;
        }
      }
      if (!extended) {
        out.push_back(run);
        current.push_back(out.size() - 1);
      }
    }
    previous.swap(current);
  }
}

PanelPainter::PanelPainter(Display* display, Window window, Visual* visual, int depth, double scale)
    : display_(display),
      window_(window),
      visual_(visual),
      depth_(depth),
      scale_(scale),
      edgeVisual_(visual),
      edgeDepth_(depth) {
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  makeEdgeGcs();
}

void PanelPainter::makeEdgeGcs() {
  if (edgeGc_) XFreeGC(display_, edgeGc_);
  if (edgeTileGc_) XFreeGC(display_, edgeTileGc_);
  // A GC serves drawables of one depth: made on a scrap pixmap of the edge windows' depth.
  Pixmap scrap = XCreatePixmap(display_, window_, 1, 1, static_cast<unsigned>(edgeDepth_));
  edgeGc_ = XCreateGC(display_, scrap, 0, nullptr);
  // Copies from kept frames never need exposures: without this each copy brings a NoExpose
  // event back every tick.
  XSetGraphicsExposures(display_, edgeGc_, False);
  edgeTileGc_ = XCreateGC(display_, scrap, 0, nullptr);
  XSetFillStyle(display_, edgeTileGc_, FillTiled);
  XFreePixmap(display_, scrap);
}

void PanelPainter::setEdgeFormat(Visual* visual, int depth) {
  if (visual == edgeVisual_ && depth == edgeDepth_) return;
  edgeVisual_ = visual;
  edgeDepth_ = depth;
  releaseFrames();
  shownKey_.clear();
  makeEdgeGcs();
}

namespace {

void destroyMasks(std::vector<cairo_surface_t*>& masks) {
  for (auto* m : masks) cairo_surface_destroy(m);
  masks.clear();
}

}  // namespace

void PanelPainter::paintRegion(int region, cairo_surface_t* target, const DrawList& list, double panelHeight, int left,
                               int top) {
  const int w = cairo_image_surface_get_width(target);
  const int h = cairo_image_surface_get_height(target);
  std::vector<cairo_surface_t*>& masks = masks_[region];
  if (masks.size() != list.size()) {
    destroyMasks(masks);
    for (const DrawOp& op : list) {
      cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
      DrawOp opaque = op;
      opaque.color = Color::black();
      renderInto(m, DrawList{opaque}, panelHeight, left, top, scale_);
      masks.push_back(m);
    }
  }
  cairo_t* cr = cairo_create(target);
  clearSurface(cr);
  for (size_t i = 0; i < list.size(); ++i) {
    const Color& c = list[i].color;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_mask_surface(cr, masks[i], 0, 0);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

PanelPainter::~PanelPainter() {
  for (auto& m : masks_) destroyMasks(m);
  for (auto*& s : corners_) {
    if (s) cairo_surface_destroy(s);
  }
  for (auto* s : {whole_, content_, hTile_, vTile_}) {
    if (s) cairo_surface_destroy(s);
  }
  releaseFrames();
  XFreeGC(display_, gc_);
  XFreeGC(display_, edgeGc_);
  XFreeGC(display_, edgeTileGc_);
}

cairo_surface_t* PanelPainter::surfaceOf(cairo_surface_t*& cache, int w, int h) {
  if (cache && cairo_image_surface_get_width(cache) == w && cairo_image_surface_get_height(cache) == h) return cache;
  if (cache) cairo_surface_destroy(cache);
  cache = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  return cache;
}

void PanelPainter::putImage(cairo_surface_t* surface, Drawable target, Visual* visual, int depth, GC gc, int srcX,
                            int srcY, int dstX, int dstY, int w, int h) {
  if (w <= 0 || h <= 0) return;
  // Into a window without an alpha channel the premultiplied pixels go as they are: their
  // colour is the colour laid over black, which is what the screen shows of them without a
  // compositor anyway.
  XImage* image = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                               reinterpret_cast<char*>(cairo_image_surface_get_data(surface)),
                               static_cast<unsigned>(cairo_image_surface_get_width(surface)),
                               static_cast<unsigned>(cairo_image_surface_get_height(surface)), 32,
                               cairo_image_surface_get_stride(surface));
  if (image == nullptr) return;
  // Cairo's pixels are native-endian 32-bit words; Xlib swaps them if the server differs.
  const int order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  image->byte_order = order;
  image->bitmap_bit_order = order;
  XPutImage(display_, target, gc, image, srcX, srcY, dstX, dstY, static_cast<unsigned>(w), static_cast<unsigned>(h));
  image->data = nullptr;  // cairo owns the pixels
  XDestroyImage(image);
}

bool PanelPainter::paint(const DrawList& list, int width, int height, bool force, ShadowMargins shadow) {
  if (!force && width == lastWidth_ && height == lastHeight_ && shadow == lastShadow_ && list == last_) return false;
  std::optional<EdgeBands> bands;
  if (!shadow.any()) bands = edgeBandsFor(list, width, height, scale_);
  if (bands) {
    paintBands(list, width, height, *bands, force);
  } else {
    lastLayout_.reset();
    paintWhole(list, width, height, shadow);
  }
  lastShadow_ = shadow;
  last_ = list;
  lastWidth_ = width;
  lastHeight_ = height;
  return true;
}

void PanelPainter::paintWhole(const DrawList& list, int contentWidth, int contentHeight, ShadowMargins shadow) {
  shape_.clear();
  shapeDrawn_.clear();
  if (list.empty() || contentWidth <= 0 || contentHeight <= 0) return;
  const int width = contentWidth + shadow.left + shadow.right;
  const int height = contentHeight + shadow.top + shadow.bottom;
  cairo_surface_t* s = surfaceOf(whole_, width, height);
  if (shadow.any()) {
    cairo_surface_t* content = surfaceOf(content_, contentWidth, contentHeight);
    renderInto(content, list, contentHeight / scale_, 0, 0, scale_);
    shadow_.paint(content, s, shadow, scale_);
  } else {
    renderInto(s, list, height / scale_, 0, 0, scale_);
  }
  appendAlphaRuns(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), width, height, 0, 0, shape_);
  // Every pixel is sent, transparent ones too: a compositor shows the whole window, and what it
  // held before (a copy of what lay below it, or an earlier, larger drawing) must not show.
  putImage(s, window_, visual_, depth_, gc_, 0, 0, 0, 0, width, height);
}

namespace {

// A colour as the 8-bit channels it is drawn with: lists whose colours agree to the last bit
// drawn give the same pixels.
uint32_t drawnBits(const Color& c) {
  auto bits = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return bits(c.red) << 24 | bits(c.green) << 16 | bits(c.blue) << 8 | bits(c.alpha);
}

Color fromBits(uint32_t b) {
  auto v = [](uint32_t x) { return static_cast<double>(x & 0xff) / 255.0; };
  return {v(b >> 24), v(b >> 16), v(b >> 8), v(b)};
}

}  // namespace

void PanelPainter::releaseFrames() {
  for (auto& [key, frame] : frames_) {
    for (Pixmap p : frame.pieces) {
      if (p) XFreePixmap(display_, p);
    }
  }
  frames_.clear();
}

void PanelPainter::paintBands(const DrawList& list, int width, int height, EdgeBands bands, bool force) {
  const bool newGeometry = !sameGeometry(list, maskGeometry_) || width != maskWidth_ || height != maskHeight_;
  if (newGeometry) {
    for (auto& m : masks_) destroyMasks(m);
    releaseFrames();
    maskGeometry_ = list;
    maskWidth_ = width;
    maskHeight_ = height;
  }
  // Which strokes show at all decides the shape; the breathing changes only their strength.
  std::vector<bool> drawn;
  for (const DrawOp& op : list) drawn.push_back(op.color.alpha > 0);
  const bool newShape = newGeometry || drawn != shapeDrawn_ || !lastLayout_;
  shapeDrawn_ = std::move(drawn);

  const EdgePieces layout = edgePiecesFor(bands, width, height);
  // The breathing goes through the same strengths again and again: each frame's pieces are
  // rendered and sent once, kept on the server, and copied from there when they come back.
  std::vector<uint32_t> key;
  key.reserve(list.size());
  for (const DrawOp& op : list) key.push_back(drawnBits(op.color));
  // The windows already show these very pixels (near the top and bottom of the breathing the
  // strength moves by less than a bit drawn): no copy, and no damage for a compositor.
  if (!force && !newShape && lastLayout_ == layout && key == shownKey_) return;
  std::array<Drawable, 4> target{window_, window_, window_, window_};
  std::array<PixelRect, 4> at{};  // each target's place in the panel
  if (edgeTargets_) {
    target = edgeTargets_(layout);
    at = layout;
  } else {
    at.fill({0, 0, width, height});
  }
  if (force || lastLayout_ != layout) {
    // What the windows held before is not ours (a compositor shows a new window's pixels as a
    // copy of what lay below it): what is never painted is made transparent once.
    XSetForeground(display_, edgeGc_, 0);
    for (int k = 0; k < 4; ++k) {
      if (at[k].width <= 0 || at[k].height <= 0 || (k > 0 && target[k] == target[0])) continue;
      XFillRectangle(display_, target[k], edgeGc_, 0, 0, static_cast<unsigned>(at[k].width),
                     static_cast<unsigned>(at[k].height));
    }
  }
  lastLayout_ = layout;

  const int c = bands.corner;
  const int d = bands.depth;
  const int cornerX[4] = {0, width - c, 0, width - c};
  const int cornerY[4] = {0, 0, height - c, height - c};
  // Straight parts: every line across an edge is the same all along it, so one short tile per
  // edge is rendered and repeated by the server.
  const int alongH = width - 2 * c;
  const int alongV = height - 2 * c;
  struct Edge {
    bool horizontal;
    int x, y;    // where the strip starts in the panel
    int window;  // which edge window holds it
    int along;
  };
  const Edge edges[4] = {{true, c, 0, 0, alongH}, {true, c, height - d, 1, alongH}, {false, 0, c, 2, alongV},
                         {false, width - d, c, 3, alongV}};

  if (frames_.size() >= kMaxFrames && !frames_.contains(key)) releaseFrames();
  auto found = frames_.find(key);
  if (found == frames_.end() || newShape) {
    DrawList drawnList = list;
    for (size_t i = 0; i < drawnList.size(); ++i) drawnList[i].color = fromBits(key[i]);
    Frame frame = found != frames_.end() ? found->second : Frame{};
    std::vector<PixelRect> shapes[4];
    for (int i = 0; i < 4; ++i) {
      cairo_surface_t* s = surfaceOf(corners_[i], c, c);
      paintRegion(i, s, drawnList, height / scale_, cornerX[i], cornerY[i]);
      if (newShape) {
        appendAlphaRuns(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s), c, c, cornerX[i],
                        cornerY[i], shapes[i < 2 ? 0 : 1]);
      }
      if (!frame.pieces[i]) frame.pieces[i] = XCreatePixmap(display_, window_, c, c, static_cast<unsigned>(edgeDepth_));
      putImage(s, frame.pieces[i], edgeVisual_, edgeDepth_, edgeGc_, 0, 0, 0, 0, c, c);
    }
    for (int i = 0; i < 4; ++i) {
      const Edge& e = edges[i];
      if (e.along <= 0) continue;
      const int tileLen = std::min(kTileLength, e.along);
      const int tw = e.horizontal ? tileLen : d;
      const int th = e.horizontal ? d : tileLen;
      cairo_surface_t* s = surfaceOf(e.horizontal ? hTile_ : vTile_, tw, th);
      paintRegion(4 + i, s, drawnList, height / scale_, e.x, e.y);
      if (newShape) appendLines(s, e.horizontal, e.x, e.y, e.along, shapes[e.window]);
      if (!frame.pieces[4 + i]) {
        frame.pieces[4 + i] = XCreatePixmap(display_, window_, static_cast<unsigned>(tw), static_cast<unsigned>(th),
                                            static_cast<unsigned>(edgeDepth_));
      }
      putImage(s, frame.pieces[4 + i], edgeVisual_, edgeDepth_, edgeGc_, 0, 0, 0, 0, tw, th);
    }
    found = frames_.insert_or_assign(key, frame).first;
    if (newShape) {
      shape_.clear();
      for (int k = 0; k < 4; ++k) {
        edgeShapes_[k].clear();
        for (const PixelRect& r : shapes[k]) {
          shape_.push_back(r);
          edgeShapes_[k].push_back({r.x - layout[k].x, r.y - layout[k].y, r.width, r.height});
        }
      }
    }
  }
  const Frame& frame = found->second;
  for (int i = 0; i < 4; ++i) {
    const int k = i < 2 ? 0 : 1;  // the top or the bottom window
    XCopyArea(display_, frame.pieces[i], target[k], edgeGc_, 0, 0, c, c, cornerX[i] - at[k].x, cornerY[i] - at[k].y);
  }
  for (int i = 0; i < 4; ++i) {
    const Edge& e = edges[i];
    if (e.along <= 0) continue;
    const PixelRect& w = at[e.window];
    XSetTile(display_, edgeTileGc_, frame.pieces[4 + i]);
    XSetTSOrigin(display_, edgeTileGc_, e.x - w.x, e.y - w.y);
    XFillRectangle(display_, target[e.window], edgeTileGc_, e.x - w.x, e.y - w.y,
                   static_cast<unsigned>(e.horizontal ? e.along : d), static_cast<unsigned>(e.horizontal ? d : e.along));
  }
  shownKey_ = std::move(key);
}

}  // namespace platform::linux_impl
