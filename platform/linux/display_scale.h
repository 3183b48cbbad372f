#pragma once
// How many device pixels one point takes on this desktop. The rule reads only text values, so
// that every desktop (and a report of the set-up) can share it whatever it reads them from.
#include <optional>
#include <string>

namespace platform::linux_impl {

struct ScaleInputs {
  std::optional<std::string> watchpaneScale;  // WATCHPANE_SCALE
  std::optional<std::string> gdkScale;        // GDK_SCALE
  std::optional<std::string> xftDpi;          // Xft.dpi of the X resource database
};

// No desktop in use goes beyond this; a larger value would only ask for panels of gigabytes.
inline constexpr double kMaxDisplayScale = 8;

// WATCHPANE_SCALE when it is a positive number, else GDK_SCALE when it is one (whole, as GTK
// reads it), else Xft.dpi / 96; at least 1 and at most kMaxDisplayScale. A value that is not a
// positive number counts as unset.
double displayScale(const ScaleInputs& inputs);

// The inputs as this process finds them in its environment, with Xft.dpi as given.
ScaleInputs scaleInputsFromEnvironment(std::optional<std::string> xftDpi);

}  // namespace platform::linux_impl
