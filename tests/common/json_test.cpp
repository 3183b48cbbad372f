#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "common/json.h"

using common::JsonObject;
using common::KeyOrder;

namespace {
JsonObject parse(const std::string& text) {
  auto o = common::parseJsonObject(text);
  EXPECT_TRUE(o.has_value()) << text;
  return o.value_or(common::emptyObject());
}
}  // namespace

TEST(JsonReaders, TypeTable) {
  JsonObject o = parse(R"({"s":"x","n":2.5,"i":2,"f":2.0,"b":true,"z":null,"a":[1],"o":{"k":1},
    "big":1e300,"huge":18446744073709551615,"neg":-9223372036854775808,"edge":9223372036854775807})");
  EXPECT_EQ(common::stringMember(o, "s"), "x");
  EXPECT_EQ(common::stringMember(o, "n"), std::nullopt);
  EXPECT_EQ(common::numberMember(o, "n"), 2.5);
  EXPECT_EQ(common::numberMember(o, "s"), std::nullopt);
  EXPECT_EQ(common::numberMember(o, "b"), std::nullopt) << "a boolean is not a number";
  EXPECT_EQ(common::boolMember(o, "b"), true);
  EXPECT_EQ(common::boolMember(o, "i"), std::nullopt) << "a number is not a boolean";
  EXPECT_EQ(common::integerMember(o, "i"), 2);
  EXPECT_EQ(common::integerMember(o, "f"), 2) << "2.0 counts as 2";
  EXPECT_EQ(common::integerMember(o, "n"), std::nullopt) << "2.5 is not an integer";
  EXPECT_EQ(common::integerMember(o, "big"), std::nullopt) << "outside the 64-bit range";
  EXPECT_EQ(common::integerMember(o, "huge"), std::nullopt);
  EXPECT_EQ(common::integerMember(o, "neg"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(common::integerMember(o, "edge"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(common::integerMember(o, "z"), std::nullopt);
  EXPECT_EQ(common::stringMember(o, "missing"), std::nullopt);
  EXPECT_NE(common::objectMember(o, "o"), nullptr);
  EXPECT_EQ(common::objectMember(o, "a"), nullptr);
}

TEST(JsonParse, MalformedAndHostileInputGiveNothing) {
  const std::string cases[] = {
      "",
      "   ",
      "[1,2]",
      "\"text\"",
      "{\"a\":1",
      "{\"a\":\"\xff\xfe\"}",           // invalid UTF-8
      "{\"a\":\"\xed\xa0\x80\"}",       // an encoded surrogate
      std::string(100000, '['),
      "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
      "{\"a\":1}{",
      std::string("{\"a\":1}\0", 8),
  };
  for (const auto& c : cases) EXPECT_FALSE(common::parseJsonObject(c).has_value()) << testing::PrintToString(c.substr(0, 40));
}

TEST(JsonParse, LargeDocumentParses) {
  std::string big = "{\"pad\":\"" + std::string(50 * 1024 * 1024, 'x') + "\",\"state\":\"paused\"}";
  auto o = common::parseJsonObject(big);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(common::stringMember(*o, "state"), "paused");
}

TEST(JsonWriter, RoundTripKeepsUnknownKeysAndTheirOrder) {
  const std::string text = R"({"zeta":1,"state":"active","alpha":{"y":[1,"two",null,true],"x":false},"mid":-3.25})";
  JsonObject o = parse(text);
  EXPECT_EQ(common::writeJson(o, KeyOrder::AsStored), text);
  o["state"] = "paused";   // an existing key keeps its place
  o["new"] = nullptr;      // a new key goes last
  o.erase("zeta");
  EXPECT_EQ(common::writeJson(o, KeyOrder::AsStored),
            R"({"state":"paused","alpha":{"y":[1,"two",null,true],"x":false},"mid":-3.25,"new":null})");
}

TEST(JsonWriter, SortedKeysUseByteOrderAtEveryLevel) {
  JsonObject o = parse(R"({"b":1,"a":{"z":1,"Z":2,"é":3},"B":2,"_":0})");
  EXPECT_EQ(common::writeJson(o, KeyOrder::Sorted), R"({"B":2,"_":0,"a":{"Z":2,"z":1,"é":3},"b":1})");
}

TEST(JsonWriter, Escapes) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a/b", R"("a\/b")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x7f", "\"\x7f\""},
      {"Zoë · 中文 😀", "\"Zoë · 中文 😀\""},
      {"bad \xff end", "\"bad \xEF\xBF\xBD end\""},
      {"\u2028", "\"\u2028\""},
  };
  for (const auto& c : cases) EXPECT_EQ(common::writeJsonString(c.in), c.out) << c.in;
}

TEST(JsonWriter, Numbers) {
  struct Case {
    common::JsonValue v;
    std::string out;
  } cases[] = {
      {15, "15"},
      {-7, "-7"},
      {15.0, "15"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {1765929478.25, "1765929478.25"},
      {1e300, "1e+300"},
      {-0.0, "0"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(common::writeJson(c.v, KeyOrder::AsStored), c.out);
  // Written numbers read back as the same value.
  for (double d : {0.1, 1.0 / 3.0, 1765929478.123456, 2.5e-8}) {
    JsonObject o = parse("{\"v\":" + common::writeJson(common::JsonValue(d), KeyOrder::AsStored) + "}");
    EXPECT_EQ(common::numberMember(o, "v"), d);
  }
}
