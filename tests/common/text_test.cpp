#include <gtest/gtest.h>

#include "common/text.h"

TEST(Text, WhitespaceAndNewlineSet) {
  for (char32_t c : {U'\t', U'\n', U'\v', U'\f', U'\r', U' ', U'\u0085', U'\u00A0', U'\u2000', U'\u3000',
                     U'\u2028', U'\u2029', U'\u202F'}) {
    EXPECT_TRUE(common::isWhitespaceOrNewline(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'a', U'\u200B', U'\u200E', U'\uFEFF', U'\u0000', U'\u001F', U'_'}) {
    EXPECT_FALSE(common::isWhitespaceOrNewline(c)) << static_cast<uint32_t>(c);
  }
}

TEST(Text, WellFormedUtf8) {
  for (std::string_view good : {"", "640,360", "caf\xC3\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}) {
    EXPECT_TRUE(common::isWellFormedUtf8(good)) << good;
  }
  // Stray continuation, truncated sequence, overlong form, surrogate, beyond U+10FFFF.
  for (std::string_view bad : {"\x80", "caf\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xFF" "b"}) {
    EXPECT_FALSE(common::isWellFormedUtf8(bad)) << bad;
  }
}

TEST(Text, TrimAndSplit) {
  EXPECT_EQ(common::trimWhitespaceAndNewlines("\u3000 a  b\n\u2029"), "a  b");
  EXPECT_EQ(common::trimWhitespaceAndNewlines(" \t\n"), "");
  auto pieces = common::splitAtWhitespaceAndNewlines("  open\u00A0chat \n window ");
  EXPECT_EQ(pieces, (std::vector<std::string>{"open", "chat", "window"}));
}

TEST(Text, LowercasingIsPlainUnicode) {
  EXPECT_EQ(common::lowercased("PAUSED · ÄÖ İ"), "paused · äö i̇");
  EXPECT_EQ(common::lowercased("ΣΑΣ"), "σας");
}

TEST(Text, CanonicalEquivalence) {
  const std::string composed = "Caf\u00e9";
  const std::string decomposed = "Cafe\u0301";
  EXPECT_TRUE(common::canonicallyEqual(composed, decomposed));
  EXPECT_TRUE(common::canonicallyHasPrefix(decomposed + " menu", composed));
  EXPECT_TRUE(common::canonicallyContains("the " + composed + " menu", decomposed));
  EXPECT_FALSE(common::canonicallyHasPrefix("Cafe\u0301", "Cafe")) << "a prefix never ends inside a character";
  EXPECT_FALSE(common::canonicallyEqual("cafe", "Cafe"));
}

TEST(Text, GraphemeClusters) {
  std::string flags;
  for (int i = 0; i < 240; ++i) flags += "\U0001F1E9\U0001F1EA";  // a flag: two regional indicators
  EXPECT_EQ(common::graphemeCount(flags), 240u);
  EXPECT_EQ(common::firstGraphemes(flags, 240), flags);
  EXPECT_EQ(common::graphemeCount(flags + "x"), 241u);
  EXPECT_EQ(common::firstGraphemes(flags + "x", 240), flags);
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  EXPECT_EQ(common::graphemeCount(family + "e\u0301"), 2u);
  EXPECT_EQ(common::firstGraphemes("abc", 0), "");
  EXPECT_EQ(common::firstGraphemes("abc", 2), "ab");
}

namespace {
std::string repeated(const std::string& piece, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}
}  // namespace

TEST(Text, ClipGraphemesKeepsAPrefixOfWholeBoundedCharacters) {
  const std::string acute = "\u0301";
  const std::string flag = "\U0001F1E9\U0001F1EA";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  struct Case {
    const char* name;
    std::string text;
    size_t clusters;
    size_t scalars;
    std::string expected;
  } cases[] = {
      {"within both bounds", "Send it?", 200, 31, "Send it?"},
      {"cut after whole characters", "abc", 2, 31, "ab"},
      {"flags are one character each", repeated(flag, 5), 3, 31, repeated(flag, 3)},
      {"a long emoji sequence stays whole", family + "xy", 2, 31, family + "x"},
      {"an overlong character ends the text", "a" + repeated(acute, 40) + "bc", 10, 31, "a" + repeated(acute, 30)},
      {"sixty thousand marks on one letter", "a" + repeated(acute, 60000), 200, 31, "a" + repeated(acute, 30)},
      {"a megabyte of letters", std::string(1 << 20, 'x'), 200, 31, std::string(200, 'x')},
      {"the looked-at bytes end inside a scalar", repeated("\u00e9", 10), 3, 1, repeated("\u00e9", 3)},
      {"nothing allowed", "abc", 0, 31, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(common::clipGraphemes(c.text, c.clusters, c.scalars), c.expected);
  }
}
