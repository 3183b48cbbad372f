// What the controller sends for one line of the overlay: the clip gives a prefix of whole
// characters within its bounds (text within them comes back unchanged), and the step line built
// from any state keeps within one line's characters plus its own prefixes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/text.h"
#include "tests/fuzz/fuzz_check.h"
#include "watchpane/display/one_line.h"
#include "watchpane/display/step_line.h"

namespace {

// Every cluster of the text holds at most maxScalars scalars.
bool clustersWithin(std::string_view text, size_t maxScalars) {
  std::string rest(text);
  while (!rest.empty()) {
    const std::string first = common::firstGraphemes(rest, 1);
    if (first.empty() || common::toScalars(first).size() > maxScalars) return false;
    rest.erase(0, first.size());
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t clusters = data[0] % 24;
  const size_t scalars = 1 + data[1] % 8;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::string clipped = common::clipGraphemes(text, clusters, scalars);
  if (common::isWellFormedUtf8(text)) {
    FUZZ_CHECK(text.substr(0, clipped.size()) == clipped);
    FUZZ_CHECK(common::graphemeCount(clipped) <= clusters);
    FUZZ_CHECK(clustersWithin(clipped, scalars));
    if (common::graphemeCount(text) <= clusters && clustersWithin(text, scalars)) FUZZ_CHECK(clipped == text);
  }

  // The same text as the state file would carry it (the parser keeps only well-formed text).
  if (!common::isWellFormedUtf8(text)) return 0;
  const std::string t(text);
  // "Paused · Step N of M · " with the largest integers: well under 80 characters.
  constexpr size_t kPrefixes = 80;
  for (const char* key : {"step_line", "step"}) {
    for (bool paused : {false, true}) {
      const common::JsonObject state{{key, t}, {"step_index", 1}, {"total_steps", 2}};
      const std::string line = watchpane::display::composeStepLine(state, paused);
      FUZZ_CHECK(common::graphemeCount(line) <= watchpane::display::kOneLineCharacters + kPrefixes);
    }
  }
  return 0;
}
