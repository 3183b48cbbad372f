#include "platform/linux/cairo_painter.h"

#include <algorithm>
#include <cmath>


#include <pango/pangocairo.h>

namespace platform::linux_impl {

namespace {

void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// Path coordinates are bottom-left based; the caller has flipped the context.
void buildPath(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  for (const auto& e : path.elements()) {
    switch (e.op) {
      case Path::Op::MoveTo: cairo_move_to(cr, e.point.x, e.point.y); break;
      case Path::Op::LineTo: cairo_line_to(cr, e.point.x, e.point.y); break;
      case Path::Op::Close: cairo_close_path(cr); break;
      case Path::Op::RoundedRect: {
        const Rect& r = e.rect;
        if (r.width <= 0 || r.height <= 0) break;
        // Radii beyond half a side are clamped, as the desktop's rounded rectangle does.
        double rad = std::clamp(std::min(e.radiusX, e.radiusY), 0.0, std::min(r.width, r.height) / 2);
        cairo_new_sub_path(cr);
        if (rad <= 0) {
          cairo_rectangle(cr, r.x, r.y, r.width, r.height);
          break;
        }
        cairo_arc(cr, r.maxX() - rad, r.minY() + rad, rad, -M_PI / 2, 0);
        cairo_arc(cr, r.maxX() - rad, r.maxY() - rad, rad, 0, M_PI / 2);
        cairo_arc(cr, r.minX() + rad, r.maxY() - rad, rad, M_PI / 2, M_PI);
        cairo_arc(cr, r.minX() + rad, r.minY() + rad, rad, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        break;
      }
      case Path::Op::Oval: {
        const Rect& r = e.rect;
        if (r.width <= 0 || r.height <= 0) break;
        cairo_new_sub_path(cr);
        cairo_save(cr);
        cairo_translate(cr, r.midX(), r.midY());
        cairo_scale(cr, r.width / 2, r.height / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        break;
      }
    }
  }
}

PangoWeight pangoWeight(FontWeight w) {
  switch (w) {
    case FontWeight::Heavy: return PANGO_WEIGHT_HEAVY;
    case FontWeight::Semibold: return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::Regular: break;
  }
  return PANGO_WEIGHT_NORMAL;
}

// rect is top-left based here, in the context's (unflipped) coordinates, which count points.
void drawText(cairo_t* cr, const std::string& text, Rect rect, const TextStyle& style) {
  if (text.empty() || rect.width <= 0 || rect.height <= 0) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "Sans");
  pango_font_description_set_weight(font, pangoWeight(style.font.weight));
  // Sizes are in the context's units (points); its scale makes them pixels.
  pango_font_description_set_absolute_size(font, style.font.pointSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (style.font.monospacedDigits) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum=1"));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  // Every text here is one line: what does not fit ends in an ellipsis, no word is broken.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_width(layout, static_cast<int>(rect.width * PANGO_SCALE));
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_height(layout, -1);
  switch (style.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    default: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
  }
  double y = rect.y;
  if (!style.drawsFromTop) {
    // A label's line sits in the middle of its frame.
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    y += (rect.height - logical.height / static_cast<double>(PANGO_SCALE)) / 2.0;
  }
  // What falls outside the rectangle is clipped, as a label clips.
  cairo_save(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr);
  setColor(cr, style.color);
  // Whole pixels keep the glyphs sharp.
  double px = rect.x;
  double py = y;
  cairo_user_to_device(cr, &px, &py);
  px = std::round(px);
  py = std::round(py);
  cairo_device_to_user(cr, &px, &py);
  cairo_move_to(cr, px, py);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace

void paintDrawList(cairo_t* cr, const DrawList& list, double panelHeight, double left, double top, double scale) {
  cairo_save(cr);
  cairo_translate(cr, -left, -top);
  cairo_scale(cr, scale, scale);
  for (const DrawOp& op : list) {
    switch (op.kind) {
      case DrawOp::Kind::Fill:
      case DrawOp::Kind::Stroke: {
        cairo_save(cr);
        cairo_translate(cr, 0, panelHeight);
        cairo_scale(cr, 1, -1);
        cairo_translate(cr, op.origin.x, op.origin.y);
        buildPath(cr, op.path);
        setColor(cr, op.color);
        if (op.kind == DrawOp::Kind::Fill) {
          cairo_fill(cr);
        } else {
          cairo_set_line_width(cr, op.path.lineWidth());
          cairo_stroke(cr);
        }
        cairo_restore(cr);
        break;
      }
      case DrawOp::Kind::FillRect: {
        setColor(cr, op.color);
        cairo_rectangle(cr, op.rect.x, panelHeight - op.rect.maxY(), op.rect.width, op.rect.height);
        cairo_fill(cr);
        break;
      }
      case DrawOp::Kind::Text: {
        Rect r{op.rect.x, panelHeight - op.rect.maxY(), op.rect.width, op.rect.height};
        drawText(cr, op.text, r, op.style);
        break;
      }
    }
  }
  cairo_restore(cr);
}

}  // namespace platform::linux_impl

namespace platform::linux_impl {

void releaseDrawingCaches() {
  // Only the font map is let go. Cairo's and Fontconfig's own resets abort the process when
  // anything still refers to them (a panel the overlay keeps until exit), and a leak check
  // is told about their lifelong caches instead.
  pango_cairo_font_map_set_default(nullptr);
}

std::vector<uint32_t> rasterise(const DrawList& list, int width, int height, double scale) {
  std::vector<uint32_t> out;
  if (width <= 0 || height <= 0) return out;
  out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const int stride = width * 4;
  if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != stride) return {};
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.data()),
                                                           CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(s);
  paintDrawList(cr, list, height / scale, 0, 0, scale);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return out;
}

}  // namespace platform::linux_impl
