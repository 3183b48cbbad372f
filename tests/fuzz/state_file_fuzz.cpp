// The state file as the controller (or anyone who can write beside it) leaves it: whatever the
// bytes, the read gives an object, and writing that object back and reading it again loses
// nothing (the overlay carries the controller's keys over every write-back).
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/json.h"
#include "platform/fake/fake_desktop.h"
#include "tests/fuzz/fuzz_check.h"
#include "watchpane/core/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::fake::FakeClock clock;
  platform::fake::FakeFiles files(clock);
  const std::string path = "/run/state.json";
  files.put(path, std::string(reinterpret_cast<const char*>(data), size));

  const common::JsonObject first = watchpane::readStateFile(files, path);
  FUZZ_CHECK(first.is_object());
  watchpane::writeStateFile(files, first, path);
  const std::string written = *files.contents(path);
  const common::JsonObject second = watchpane::readStateFile(files, path);
  FUZZ_CHECK(second == first);
  FUZZ_CHECK(common::writeJson(second, common::KeyOrder::AsStored) == written);
  return 0;
}
