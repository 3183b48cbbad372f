#include "platform/linux/panel_shadow.h"

#include <cairo.h>
#include <pixman.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace platform::linux_impl {

namespace {

int blurReach(double scale) { return static_cast<int>(std::ceil(3 * kShadowBlur * scale)); }

// A one-dimensional Gaussian for pixman's convolution filter: width, height, then the weights.
std::vector<pixman_fixed_t> gaussianKernel(double scale, bool horizontal) {
  const int reach = blurReach(scale);
  const double sigma = kShadowBlur * scale;
  std::vector<double> weights;
  double sum = 0;
  for (int i = -reach; i <= reach; ++i) {
    const double w = std::exp(-(i * i) / (2 * sigma * sigma));
    weights.push_back(w);
    sum += w;
  }
  const int n = static_cast<int>(weights.size());
  std::vector<pixman_fixed_t> params;
  params.push_back(pixman_int_to_fixed(horizontal ? n : 1));
  params.push_back(pixman_int_to_fixed(horizontal ? 1 : n));
  for (double w : weights) params.push_back(pixman_double_to_fixed(w / sum));
  return params;
}

pixman_image_t* pixmanOf(cairo_surface_t* a8) {
  return pixman_image_create_bits(PIXMAN_a8, cairo_image_surface_get_width(a8), cairo_image_surface_get_height(a8),
                                  reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(a8)),
                                  cairo_image_surface_get_stride(a8));
}

// One pass of the separable blur from src into dst (same size); outside src counts as empty.
void convolve(cairo_surface_t* src, cairo_surface_t* dst, const std::vector<pixman_fixed_t>& kernel) {
  cairo_surface_flush(src);
  cairo_surface_flush(dst);
  pixman_image_t* from = pixmanOf(src);
  pixman_image_t* to = pixmanOf(dst);
  if (from != nullptr && to != nullptr) {
    pixman_image_set_repeat(from, PIXMAN_REPEAT_NONE);
    pixman_image_set_filter(from, PIXMAN_FILTER_CONVOLUTION, kernel.data(), static_cast<int>(kernel.size()));
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, cairo_image_surface_get_width(dst),
                             cairo_image_surface_get_height(dst));
  }
  if (from != nullptr) pixman_image_unref(from);
  if (to != nullptr) pixman_image_unref(to);
  cairo_surface_mark_dirty(dst);
}

std::vector<unsigned char> alphaOf(cairo_surface_t* argb) {
  cairo_surface_flush(argb);
  const int w = cairo_image_surface_get_width(argb);
  const int h = cairo_image_surface_get_height(argb);
  const int stride = cairo_image_surface_get_stride(argb);
  const unsigned char* data = cairo_image_surface_get_data(argb);
  std::vector<unsigned char> out;
  out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) out.push_back(static_cast<unsigned char>(row[x] >> 24));
  }
  return out;
}

}  // namespace

ShadowMargins shadowMarginsFor(double scale) {
  const int reach = blurReach(scale);
  const int drop = static_cast<int>(std::ceil(kShadowOffsetY * scale));
  return {reach, reach, reach, reach + drop};
}

PanelShadow::~PanelShadow() {
  if (mask_ != nullptr) cairo_surface_destroy(mask_);
}

void PanelShadow::paint(cairo_surface_t* content, cairo_surface_t* target, ShadowMargins margins, double scale) {
  const int w = cairo_image_surface_get_width(target);
  const int h = cairo_image_surface_get_height(target);
  std::vector<unsigned char> alpha = alphaOf(content);
  const bool sized = mask_ != nullptr && cairo_image_surface_get_width(mask_) == w &&
                     cairo_image_surface_get_height(mask_) == h;
  if (!sized || alpha != alpha_ || margins != margins_) {
    if (mask_ != nullptr) cairo_surface_destroy(mask_);
    mask_ = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_t* pass = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    // The content's alpha, dropped by the offset, then blurred across and down.
    cairo_t* cr = cairo_create(pass);
    cairo_set_source_surface(cr, content, margins.left, margins.top + std::ceil(kShadowOffsetY * scale));
    cairo_paint(cr);
    cairo_destroy(cr);
    convolve(pass, mask_, gaussianKernel(scale, true));
    convolve(mask_, pass, gaussianKernel(scale, false));
    cairo_surface_destroy(mask_);
    mask_ = pass;
    alpha_ = std::move(alpha);
    margins_ = margins;
  }
  cairo_t* cr = cairo_create(target);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, 0, 0, 0, kShadowAlpha);
  cairo_mask_surface(cr, mask_, 0, 0);
  cairo_set_source_surface(cr, content, margins.left, margins.top);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target);
}

}  // namespace platform::linux_impl
