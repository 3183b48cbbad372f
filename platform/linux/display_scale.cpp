#include "platform/linux/display_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace platform::linux_impl {

namespace {

// The whole text one positive, finite decimal number; blanks around it are tolerated, as
// environment files and resource databases often carry them.
std::optional<double> positiveNumber(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  double value = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

double displayScale(const ScaleInputs& inputs) {
  std::optional<double> scale = positiveNumber(inputs.watchpaneScale);
  if (!scale) {
    // GTK takes the whole part of GDK_SCALE; 0 there means unset.
    if (auto gdk = positiveNumber(inputs.gdkScale); gdk && std::floor(*gdk) >= 1) scale = std::floor(*gdk);
  }
  if (!scale) {
    if (auto dpi = positiveNumber(inputs.xftDpi)) scale = *dpi / 96.0;
  }
  return std::clamp(scale.value_or(1.0), 1.0, kMaxDisplayScale);
}

ScaleInputs scaleInputsFromEnvironment(std::optional<std::string> xftDpi) {
  return {environment("WATCHPANE_SCALE"), environment("GDK_SCALE"), std::move(xftDpi)};
}

}  // namespace platform::linux_impl
