#pragma once

namespace platform {

// A colour with alpha, components 0 to 1 (calibrated RGB).
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color calibrated(double r, double g, double b, double a) { return {r, g, b, a}; }
  static constexpr Color calibratedWhite(double w, double a) { return {w, w, w, a}; }
  constexpr Color withAlphaComponent(double a) const { return {red, green, blue, a}; }

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // The desktop's system orange (light appearance).
  static constexpr Color systemOrange() { return {1.0, 149.0 / 255.0, 0.0, 1}; }

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform
