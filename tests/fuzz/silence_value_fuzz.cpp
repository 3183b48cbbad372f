// The silence limit from the environment: never NaN, 15 for anything but a plain decimal number,
// and the number's own value where the standard conversion reads the whole text.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "watchpane/core/startup_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const double value = watchpane::parseMaxSilenceSec(text);
  FUZZ_CHECK(!std::isnan(value));
  FUZZ_CHECK(watchpane::parseMaxSilenceSec(std::nullopt) == 15);

  const bool plainCharacters = text.find_first_not_of("0123456789.eE+-") == std::string::npos;
  if (!plainCharacters) {
    FUZZ_CHECK(value == 15);
    return 0;
  }
  // A single leading "+" is allowed by the rule but not by from_chars.
  std::string_view number = text;
  if (!number.empty() && number.front() == '+') {
    number.remove_prefix(1);
    if (!number.empty() && number.front() == '-') return 0;
  }
  double expected = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), expected);
  if (ec == std::errc() && ptr == number.data() + number.size()) FUZZ_CHECK(value == expected);
  return 0;
}
