#include "watchpane/display/step_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using watchpane::display::composeStepLine;

struct Case {
  const char* name;
  const char* state;  // JSON
  bool paused;
  const char* expected;
};

const Case kCases[] = {
    {"finished line as given", R"({"step_line":"Sending message","step":"x"})", false, "Sending message"},
    {"finished line paused", R"({"step_line":"Sending message"})", true, "Paused · Sending message"},
    {"finished line already paused, any case", R"({"step_line":"PAUSED · waiting for you"})", true,
     "PAUSED · waiting for you"},
    {"finished line with another pause word", R"({"step_line":"Paused: waiting"})", true,
     "Paused · Paused: waiting"},
    {"finished line is not trimmed", R"({"step_line":"  two  spaces_ "})", false, "  two  spaces_ "},
    {"finished line skips the step prefix", R"({"step_line":"typing","step_index":1,"total_steps":2})", false,
     "typing"},
    {"empty finished line falls through", R"({"step_line":"","step":"open_chat  window"})", false,
     "open chat window"},
    {"finished line of another type falls through", R"({"step_line":7,"step":"open"})", false, "open"},
    {"null finished line falls through", R"({"step_line":null})", false, "Working"},
    {"no keys", R"({})", false, "Working"},
    {"no keys paused", R"({})", true, "Paused · Working"},
    {"step of another type", R"({"step":["a"]})", false, "Working"},
    {"white space and line ends collapse", "{\"step\":\"\\t a\\n\\r b\\u2028c\\u00a0d\\u3000 \"}", false,
     "a b c d"},
    {"blank step", R"({"step":" _ \n"})", false, "Working"},
    {"prefix added", R"({"step_index":2,"total_steps":5})", false, "Step 2 of 5 · Working"},
    {"prefix added to a step", R"({"step":"open_chat","step_index":1,"total_steps":1})", false,
     "Step 1 of 1 · open chat"},
    {"prefix already there, any case", R"({"step":"step 2 of 5: typing","step_index":2,"total_steps":5})", false,
     "step 2 of 5: typing"},
    {"plain prefix test, no word boundary", R"({"step":"Step 2 of 50 done","step_index":2,"total_steps":5})",
     false, "Step 2 of 50 done"},
    {"index beyond the total", R"({"step":"x","step_index":3,"total_steps":2})", false, "x"},
    {"index zero", R"({"step":"x","step_index":0,"total_steps":2})", false, "x"},
    {"total zero", R"({"step":"x","step_index":0,"total_steps":0})", false, "x"},
    {"negative index", R"({"step_index":-1,"total_steps":2})", false, "Working"},
    {"index as a string", R"({"step":"x","step_index":"2","total_steps":5})", false, "x"},
    {"index with a fraction", R"({"step":"x","step_index":1.5,"total_steps":5})", false, "x"},
    {"index as a whole float", R"({"step":"x","step_index":2.0,"total_steps":5})", false, "Step 2 of 5 · x"},
    {"total missing", R"({"step":"x","step_index":2})", false, "x"},
    {"empty step with a prefix", R"({"step":"","step_index":1,"total_steps":3})", false, "Step 1 of 3 · "},
    {"blank step with a prefix, paused", R"({"step":"  ","step_index":1,"total_steps":3})", true,
     "Paused · Step 1 of 3 · "},
    {"paused step is not checked for a pause prefix", R"({"step":"paused · x"})", true, "Paused · paused · x"},
    {"paused with a prefix", R"({"step":"typing","step_index":4,"total_steps":9})", true,
     "Paused · Step 4 of 9 · typing"},
    {"large numbers", R"({"step_index":9007199254740993,"total_steps":9007199254740993})", false,
     "Step 9007199254740993 of 9007199254740993 · Working"},
    {"non-ASCII finished line kept intact", R"({"step_line":"PAUSED · ÉTAPE"})", true, "PAUSED · ÉTAPE"},
    {"non-ASCII step kept intact after a matching prefix",
     R"({"step":"STEP 1 OF 2 — ÖFFNEN","step_index":1,"total_steps":2})", false, "STEP 1 OF 2 — ÖFFNEN"},
};

TEST(ComposeStepLine, FollowsTheKeysInOrder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto state = common::JsonObject::parse(c.state);
    EXPECT_EQ(composeStepLine(state, c.paused), c.expected);
  }
}

TEST(ComposeStepLine, TheControllersTextIsCutToOneLineFirst) {
  const std::string marks = [] {
    std::string m;
    for (int i = 0; i < 60000; ++i) m += "\u0301";
    return m;
  }();
  const std::string thirty = marks.substr(0, 60);  // U+0301 is two bytes
  const std::string x200(200, 'x');
  struct LongCase {
    const char* name;
    common::JsonObject state;
    bool paused;
    std::string expected;
  } cases[] = {
      {"a long finished line", {{"step_line", std::string(5000, 'x')}}, false, x200},
      {"a long finished line, paused", {{"step_line", std::string(5000, 'x')}}, true, "Paused · " + x200},
      {"marks on one letter", {{"step_line", "a" + marks + "b"}}, false, "a" + thirty},
      {"a long step with its prefix", {{"step", std::string(5000, 'x')}, {"step_index", 1}, {"total_steps", 2}},
       false, "Step 1 of 2 · " + x200},
      {"marks on one letter in the step", {{"step", "open_" + marks}}, false, "open " + thirty},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(composeStepLine(c.state, c.paused), c.expected);
  }
}

TEST(ComposeStepLine, AStateThatIsNotAnObjectReadsAsEmpty) {
  EXPECT_EQ(composeStepLine(common::JsonObject::array(), false), "Working");
  EXPECT_EQ(composeStepLine(common::JsonObject(), true), "Paused · Working");
}

}  // namespace
