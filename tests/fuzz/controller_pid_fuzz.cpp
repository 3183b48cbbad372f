// The controller's process id from the command line, checked against a plain reading of the
// rule: an optional single sign, then digits only, within the signed 32-bit range; else 0.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "watchpane/core/startup_values.h"

namespace {

int32_t reference(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return 0;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return 0;
  }
  // from_chars takes a minus sign but no plus sign.
  const std::string_view number = text.front() == '+' ? text.substr(1) : text;
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || ptr != number.data() + number.size()) return 0;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(watchpane::parseControllerPid(text) == reference(text));
  return 0;
}
