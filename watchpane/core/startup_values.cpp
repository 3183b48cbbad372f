#include "watchpane/core/startup_values.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace watchpane {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, optional fraction, optional exponent; at least one digit in the mantissa.
bool isDecimalNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

int32_t parseControllerPid(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return 0;
  // Accumulated as a magnitude with a limit check per digit, so no length overflows.
  const int64_t limit = negative ? int64_t{std::numeric_limits<int32_t>::max()} + 1
                                 : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return 0;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return 0;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

double parseMaxSilenceSec(const std::optional<std::string>& text) {
  if (!text || !isDecimalNumber(*text)) return kDefaultMaxSilenceSec;
  // Read in the C locale whatever the process locale is; out of range gives inf or 0.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (cLocale == static_cast<locale_t>(nullptr)) return kDefaultMaxSilenceSec;
  return strtod_l(text->c_str(), nullptr, cLocale);
}

bool parseTestInvisible(const std::optional<std::string>& text) { return text && *text == "1"; }

}  // namespace watchpane
