// The mark file: any bytes name a finite point or nothing, and the UTF-8 check agrees with a
// decode-and-re-encode round trip (which turns every ill-formed sequence into U+FFFD).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/text.h"
#include "tests/fuzz/fuzz_check.h"
#include "watchpane/display/pointer_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool wellFormed = common::isWellFormedUtf8(text);
  FUZZ_CHECK(wellFormed == (common::fromScalars(common::toScalars(text)) == text));
  if (auto point = watchpane::display::parseMarkFile(text)) {
    FUZZ_CHECK(std::isfinite(point->x) && std::isfinite(point->y));
  }
  return 0;
}
