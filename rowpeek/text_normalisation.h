#pragma once
// Makes texts read from another application's accessibility tree comparable and bounded.
#include <cstddef>
#include <string>
#include <string_view>

namespace rowpeek {

// Drops the eleven bidirectional formatting characters wherever they stand, then trims the
// white-space-and-newline set from both ends. Inner white space and line breaks stay.
std::string cleanText(std::string_view utf8);

// The text unchanged when it has at most `count` characters (extended grapheme clusters),
// else its first `count` characters.
std::string clipText(std::string_view utf8, size_t count);

}  // namespace rowpeek
