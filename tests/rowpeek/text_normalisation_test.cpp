#include "rowpeek/text_normalisation.h"

#include <string>

#include <gtest/gtest.h>

#include "common/text.h"

namespace rowpeek {
namespace {

struct CleanCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(CleanText, DropsBidiFormattingAndTrimsEnds) {
  const CleanCase cases[] = {
      {"name wrapped in marks and trailing spaces", "\u200EAnna Lee\u200F  ", "Anna Lee"},
      {"only spaces, newlines and marks", " \u202A\n\u2069\t\u3000\u2028\u0085 ", ""},
      {"inner double space kept", "two  words", "two  words"},
      {"inner line break kept", "first\nsecond", "first\nsecond"},
      {"marks inside are dropped", "a\u202Bb\u202Cc\u202Dd\u202Ee\u2066f\u2067g\u2068h", "abcdefgh"},
      // A mark between white space and text must not shield the white space from trimming.
      {"mark hiding leading space", "\u200E \u00A0Chat\u2009\u200F", "Chat"},
      {"joiners, Arabic letter mark and byte order mark stay",
       "\u200C\u200Dx\u061C\uFEFF", "\u200C\u200Dx\u061C\uFEFF"},
      {"zero width space is not white space", "\u200Bx\u200B", "\u200Bx\u200B"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cleanText(c.input), c.expected) << c.name;
  }
}

TEST(ClipText, CountsGraphemeClusters) {
  std::string letters(300, 'a');
  EXPECT_EQ(clipText(letters, 240), std::string(240, 'a'));

  std::string flags;
  for (int i = 0; i < 240; ++i) flags += "\U0001F1F3\U0001F1F1";  // one flag, two scalars
  EXPECT_EQ(clipText(flags, 240), flags);
  std::string moreFlags = flags + "\U0001F1E9\U0001F1EA";
  EXPECT_EQ(clipText(moreFlags, 240), flags);

  // A family emoji (joiner sequence), a skin-tone emoji and a combining accent are one each.
  std::string mixed = "\U0001F468\u200D\U0001F469\u200D\U0001F467" "\U0001F44D\U0001F3FD" "e\u0301" "z";
  EXPECT_EQ(common::graphemeCount(mixed), 4u);
  EXPECT_EQ(clipText(mixed, 3), "\U0001F468\u200D\U0001F469\u200D\U0001F467" "\U0001F44D\U0001F3FD" "e\u0301");
  EXPECT_EQ(clipText(mixed, 4), mixed);
  EXPECT_EQ(clipText("abc", 0), "");
}

}  // namespace
}  // namespace rowpeek
