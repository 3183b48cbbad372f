#include "watchpane/display/step_line.h"

#include <algorithm>
#include <cstdint>

#include "common/text.h"
#include "watchpane/display/one_line.h"

namespace watchpane::display {

namespace {

const std::string kSeparator = " \xC2\xB7 ";            // space, U+00B7 MIDDLE DOT, space
const std::string kPausedPrefix = "Paused \xC2\xB7 ";   // with its trailing space
const std::string kPausedMark = "paused \xC2\xB7";      // lower case, no trailing space

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Underscores become spaces; runs of white space collapse to one space, ends trimmed.
std::string normaliseStep(std::string t) {
  std::replace(t.begin(), t.end(), '_', ' ');
  std::string joined;
  for (const std::string& piece : common::splitAtWhitespaceAndNewlines(t)) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  return joined;
}

}  // namespace

std::string composeStepLine(const common::JsonObject& state, bool paused) {
  if (auto given = common::stringMember(state, "step_line"); given && !given->empty()) {
    const std::string line = oneLine(*given);
    if (!paused) return line;
    if (startsWith(common::lowercased(line), kPausedMark)) return line;
    return kPausedPrefix + line;
  }

  const std::string t = normaliseStep(oneLine(common::stringMember(state, "step").value_or("Working")));

  const int64_t i = common::integerMember(state, "step_index").value_or(0);
  const auto n = common::integerMember(state, "total_steps");
  std::string text;
  if (n && i >= 1 && *n >= 1 && *n >= i) {
    const std::string p = "Step " + std::to_string(i) + " of " + std::to_string(*n);
    text = startsWith(common::lowercased(t), common::lowercased(p)) ? t : p + kSeparator + t;
  } else {
    text = t.empty() ? "Working" : t;
  }
  return paused ? kPausedPrefix + text : text;
}

}  // namespace watchpane::display
