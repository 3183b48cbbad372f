#include "rowpeek/text_normalisation.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace rowpeek {

namespace {

// Exactly these: the joiners, the Arabic letter mark and the byte order mark stay.
constexpr std::array<char32_t, 11> kBidiFormattingScalars = {
    0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069,
};

bool isBidiFormatting(char32_t c) {
  return std::find(kBidiFormattingScalars.begin(), kBidiFormattingScalars.end(), c) !=
         kBidiFormattingScalars.end();
}

}  // namespace

std::string cleanText(std::string_view utf8) {
  std::u32string kept;
  for (char32_t c : common::toScalars(utf8)) {
    if (!isBidiFormatting(c)) kept.push_back(c);
  }
  return common::trimWhitespaceAndNewlines(common::fromScalars(kept));
}

std::string clipText(std::string_view utf8, size_t count) {
  // A character holds at least one scalar, so short texts need no grapheme segmentation.
  if (common::toScalars(utf8).size() <= count) return std::string(utf8);
  if (common::graphemeCount(utf8) <= count) return std::string(utf8);
  return common::firstGraphemes(utf8, count);
}

}  // namespace rowpeek
