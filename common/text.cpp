#include "common/text.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace common {

bool isWhitespaceOrNewline(char32_t c) {
  if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
  if (c > 0x10FFFF) return false;
  int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isWellFormedUtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
  const int32_t length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(data, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::u32string toScalars(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t length = static_cast<int32_t>(utf8.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string fromScalars(std::u32string_view scalars) {
  std::string out;
  out.reserve(scalars.size());
  for (char32_t c : scalars) {
    uint8_t buf[4];
    int32_t n = 0;
    UBool err = false;
    U8_APPEND(buf, n, 4, static_cast<UChar32>(c), err);
    if (err) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
  }
  return out;
}

std::string trimWhitespaceAndNewlines(std::string_view utf8) {
  std::u32string s = toScalars(utf8);
  size_t b = 0;
  size_t e = s.size();
  while (b < e && isWhitespaceOrNewline(s[b])) ++b;
  while (e > b && isWhitespaceOrNewline(s[e - 1])) --e;
  return fromScalars(std::u32string_view(s).substr(b, e - b));
}

std::vector<std::string> splitAtWhitespaceAndNewlines(std::string_view utf8) {
  std::vector<std::string> pieces;
  std::u32string current;
  for (char32_t c : toScalars(utf8)) {
    if (isWhitespaceOrNewline(c)) {
      if (!current.empty()) pieces.push_back(fromScalars(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) pieces.push_back(fromScalars(current));
  return pieces;
}

namespace {
icu::UnicodeString toUnicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}
std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}
}  // namespace

std::string lowercased(std::string_view utf8) {
  icu::UnicodeString u = toUnicode(utf8);
  u.toLower(icu::Locale::getRoot());
  return toUtf8(u);
}

std::string canonicalDecomposition(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status) || nfd == nullptr) return std::string(utf8);
  icu::UnicodeString out = nfd->normalize(toUnicode(utf8), status);
  if (U_FAILURE(status)) return std::string(utf8);
  return toUtf8(out);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  return canonicalDecomposition(a) == canonicalDecomposition(b);
}

namespace {
// Whether the UTF-16 offset is a grapheme cluster boundary of the text.
bool isGraphemeBoundary(const icu::UnicodeString& text, int32_t offset) {
  if (offset <= 0 || offset >= text.length()) return true;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return true;
  it->setText(text);
  return it->isBoundary(offset) != 0;
}
}  // namespace

// Matches compare whole characters: in the decompositions, a match must start and end on
// character boundaries, so "Cafe" is not a prefix of "Café".
bool canonicallyHasPrefix(std::string_view text, std::string_view prefix) {
  icu::UnicodeString t = toUnicode(canonicalDecomposition(text));
  icu::UnicodeString p = toUnicode(canonicalDecomposition(prefix));
  return t.startsWith(p) && isGraphemeBoundary(t, p.length());
}

bool canonicallyContains(std::string_view text, std::string_view part) {
  icu::UnicodeString t = toUnicode(canonicalDecomposition(text));
  icu::UnicodeString p = toUnicode(canonicalDecomposition(part));
  for (int32_t at = t.indexOf(p); at >= 0; at = t.indexOf(p, at + 1)) {
    if (isGraphemeBoundary(t, at) && isGraphemeBoundary(t, at + p.length())) return true;
  }
  return false;
}

namespace {
// Offsets (in UTF-16 units) of grapheme cluster boundaries after the start, up to limit + 1.
std::vector<int32_t> graphemeBoundaries(const icu::UnicodeString& u, size_t limit) {
  std::vector<int32_t> ends;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    for (int32_t i = 0; i < u.length() && ends.size() <= limit; i = u.moveIndex32(i, 1)) ends.push_back(u.moveIndex32(i, 1));
    return ends;
  }
  it->setText(u);
  it->first();
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE && ends.size() <= limit; b = it->next()) ends.push_back(b);
  return ends;
}
}  // namespace

size_t graphemeCount(std::string_view utf8) {
  return graphemeBoundaries(toUnicode(utf8), SIZE_MAX - 1).size();
}

std::string firstGraphemes(std::string_view utf8, size_t n) {
  if (n == 0) return {};
  icu::UnicodeString u = toUnicode(utf8);
  std::vector<int32_t> ends = graphemeBoundaries(u, n);
  if (ends.size() <= n) return toUtf8(u);
  return toUtf8(icu::UnicodeString(u, 0, ends[n - 1]));
}

std::string shownBack(std::string_view value, size_t n) {
  // Whole characters, as valid UTF-8: in it an ASCII byte is only ever itself.
  std::string out = firstGraphemes(value, n);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return graphemeCount(value) > n ? out + "..." : out;
}

}  // namespace common
