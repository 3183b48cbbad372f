#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "watchpane/core/startup_values.h"

namespace {

using watchpane::parseControllerPid;
using watchpane::parseMaxSilenceSec;
using watchpane::parseTestInvisible;

TEST(ControllerPid, StrictSigned32BitDecimal) {
  struct Case {
    const char* text;
    int32_t pid;
  };
  const Case cases[] = {
      {"4242", 4242},        {"+4242", 4242},      {"-17", -17},          {"007", 7},
      {"2147483647", 2147483647},                  {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"2147483648", 0},     {"-2147483649", 0},   {"99999999999999999999999", 0},
      {"", 0},               {"+", 0},             {"-", 0},              {"abc", 0},
      {" 42", 0},            {"42 ", 0},           {"4 2", 0},            {"++4", 0},
      {"+-4", 0},            {"4.0", 0},           {"0x10", 0},           {"42abc", 0},
      {"\xd9\xa4", 0},  // an Arabic-Indic digit is not 0-9
  };
  for (const Case& c : cases) EXPECT_EQ(parseControllerPid(c.text), c.pid) << "'" << c.text << "'";
}

TEST(MaxSilence, WholeDecimalNumberElseFifteen) {
  struct Case {
    std::optional<std::string> text;
    double value;
  };
  const Case cases[] = {
      {std::nullopt, 15}, {"2.5", 2.5},   {"1e2", 100},  {"1E-1", 0.1}, {"+3", 3},     {"-4", -4},
      {"0", 0},           {".5", 0.5},    {"5.", 5},     {"", 15},      {" 2", 15},    {"2 ", 15},
      {"2s", 15},         {"1e", 15},     {"e5", 15},    {".", 15},     {"-", 15},     {"inf", 15},
      {"nan", 15},        {"0x10", 15},   {"1,5", 15},   {"1e+", 15},   {"--1", 15},   {"1.2.3", 15},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(parseMaxSilenceSec(c.text), c.value) << "'" << c.text.value_or("<absent>") << "'";
  }
}

TEST(MaxSilence, OutOfRangeExponentsSaturate) {
  EXPECT_EQ(parseMaxSilenceSec("1e999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parseMaxSilenceSec("-1e999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parseMaxSilenceSec("1e-999"), 0);
}

TEST(TestInvisible, OnlyExactlyOne) {
  EXPECT_TRUE(parseTestInvisible("1"));
  for (const char* other : {"", "0", "true", "1 ", " 1", "01", "yes"}) {
    EXPECT_FALSE(parseTestInvisible(std::string(other))) << "'" << other << "'";
  }
  EXPECT_FALSE(parseTestInvisible(std::nullopt));
}

}  // namespace
