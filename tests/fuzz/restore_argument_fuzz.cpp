// The restore mode's argument, any text the controller passes: the first byte picks the error
// flag, the rest is the snapshot record. The result line is always one JSON object whose
// had_error says the flag.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/json.h"
#include "platform/fake/fake_desktop.h"
#include "tests/fuzz/fuzz_check.h"
#include "watchpane/focus/focus_restore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool errorFlag = size > 0 && (data[0] & 1) != 0;
  const std::string record = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
  platform::fake::FakeDesktop desktop;
  const auto outcome = watchpane::focus::restoreFocus(desktop.platform(), record, errorFlag);
  const std::string line = watchpane::focus::restoreResultLine(outcome.result);
  FUZZ_CHECK(!line.empty() && line.back() == '\n');
  const auto parsed = common::parseJsonObject(line.substr(0, line.size() - 1));
  FUZZ_CHECK(parsed.has_value());
  FUZZ_CHECK(common::boolMember(*parsed, "had_error") == errorFlag);
  // No application runs on the empty desktop: a named one is never restored.
  FUZZ_CHECK(watchpane::focus::restoreExitStatus(outcome) == (outcome.bundleNamed ? 1 : 0));
  return 0;
}
