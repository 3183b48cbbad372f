// Pixels per point: WATCHPANE_SCALE, else GDK_SCALE, else Xft.dpi / 96, at least 1.
#include <gtest/gtest.h>

#include "platform/linux/display_scale.h"
#include "platform/x11/x11_screens.h"

namespace {

using platform::linux_impl::displayScale;
using platform::linux_impl::ScaleInputs;
using platform::linux_impl::xftDpiResource;

TEST(DisplayScale, TakesTheFirstUsableValueInOrder) {
  struct Case {
    const char* what;
    ScaleInputs in;
    double scale;
  };
  const Case cases[] = {
      {"nothing set", {}, 1},
      {"Xft.dpi 192", {{}, {}, "192"}, 2},
      {"Xft.dpi 144 gives a fraction", {{}, {}, "144"}, 1.5},
      {"Xft.dpi below 96 never shrinks", {{}, {}, "72"}, 1},
      {"GDK_SCALE before Xft.dpi", {{}, "3", "192"}, 3},
      {"GDK_SCALE is whole, as GTK reads it", {{}, "2.7", {}}, 2},
      {"GDK_SCALE 0 counts as unset", {{}, "0", "192"}, 2},
      {"WATCHPANE_SCALE before both", {"1.25", "2", "192"}, 1.25},
      {"WATCHPANE_SCALE 1 keeps one pixel a point on a dense screen", {"1", "2", "192"}, 1},
      {"WATCHPANE_SCALE below 1 gives 1", {"0.5", "2", {}}, 1},
      {"blanks around a value", {" 2 ", {}, {}}, 2},
      {"text that is no number counts as unset", {"big", "two", "192"}, 2},
      {"a negative value counts as unset", {"-2", {}, "192"}, 2},
      {"an empty value counts as unset", {"", "", "96"}, 1},
      {"NaN and infinity count as unset", {"nan", "inf", "120"}, 1.25},
      {"a huge value is held to the largest scale", {"100000", {}, {}}, platform::linux_impl::kMaxDisplayScale},
      {"a number with trailing text counts as unset", {"2x", {}, "192"}, 2},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(displayScale(c.in), c.scale) << c.what;
}

TEST(DisplayScale, XftDpiComesFromTheResourceDatabaseText) {
  struct Case {
    const char* resources;
    std::optional<std::string> dpi;
  };
  const Case cases[] = {
      {"Xft.dpi:\t192\n", "192"},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", "144"},
      {"*dpi: 120\n", "120"},
      {"Xft.antialias: 1\n", std::nullopt},
      {"", std::nullopt},
      {"garbage without a colon\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xftDpiResource(c.resources), c.dpi) << c.resources;
  EXPECT_EQ(xftDpiResource(nullptr), std::nullopt);
}

}  // namespace
