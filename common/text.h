#pragma once
// Unicode text helpers shared by both programs. Everything is UTF-8 in and out; ill-formed
// sequences are read as U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The desktop's white-space-and-newline set: general category Z (space separators, U+2028,
// U+2029), tab, U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);

// True when the bytes are well-formed UTF-8 (no conversion is made).
bool isWellFormedUtf8(std::string_view bytes);

// Unicode scalar values of the text.
std::u32string toScalars(std::string_view utf8);
std::string fromScalars(std::u32string_view scalars);

// Trims the white-space-and-newline set from both ends.
std::string trimWhitespaceAndNewlines(std::string_view utf8);
// Splits at every character of the set, dropping empty pieces.
std::vector<std::string> splitAtWhitespaceAndNewlines(std::string_view utf8);

// Plain Unicode lower-casing (no locale).
std::string lowercased(std::string_view utf8);

// Canonical equivalence: texts are compared in their canonical decomposition (NFD).
std::string canonicalDecomposition(std::string_view utf8);
bool canonicallyEqual(std::string_view a, std::string_view b);
bool canonicallyHasPrefix(std::string_view text, std::string_view prefix);
bool canonicallyContains(std::string_view text, std::string_view part);

// Extended grapheme clusters (what a reader sees as one character).
size_t graphemeCount(std::string_view utf8);
// The first n grapheme clusters.
std::string firstGraphemes(std::string_view utf8, size_t n);

// A value someone set (a variable, a name a server gave), to show back inside a line of text:
// its first n grapheme clusters and "..." when there were more, control characters as "?",
// valid UTF-8.
std::string shownBack(std::string_view value, size_t n);

}  // namespace common
