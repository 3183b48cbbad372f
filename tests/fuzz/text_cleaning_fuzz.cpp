// Texts read from another application's accessibility tree: cleaning gives well-formed UTF-8
// with no bidirectional formatting characters and nothing to trim, and cleaning again changes
// nothing; clipping a well-formed text keeps a prefix of it, at most the count long (a short text
// comes back as it was, ill-formed or not).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "rowpeek/text_normalisation.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t count = size > 0 ? data[0] % 48 : 0;
  const std::string_view text = size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
                                         : std::string_view();

  const std::string clean = rowpeek::cleanText(text);
  FUZZ_CHECK(common::isWellFormedUtf8(clean));
  FUZZ_CHECK(rowpeek::cleanText(clean) == clean);
  const std::u32string scalars = common::toScalars(clean);
  if (!scalars.empty()) {
    FUZZ_CHECK(!common::isWhitespaceOrNewline(scalars.front()));
    FUZZ_CHECK(!common::isWhitespaceOrNewline(scalars.back()));
  }
  for (char32_t c : scalars) {
    FUZZ_CHECK(!(c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)));
  }

  const std::string clipped = rowpeek::clipText(text, count);
  if (common::isWellFormedUtf8(text)) {
    FUZZ_CHECK(text.substr(0, clipped.size()) == clipped);
    FUZZ_CHECK(common::graphemeCount(clipped) <= count || clipped == text);
  }
  return 0;
}
