// The state file as the controller (or anyone who can write beside it) leaves it: whatever the
// bytes, the read gives an object, and writing that object back and reading it again loses
// nothing (the overlay carries the controller's keys over every write-back); text that is not an
// object is never written over. The same bytes
// padded with white space to about the size bound read as before while within it, and as an
// empty object beyond it.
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
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  files.put(path, bytes);

  const common::JsonObject first = watchpane::readStateFile(files, path);
  FUZZ_CHECK(first.is_object());
  const bool wrote = watchpane::writeStateFile(files, first, path);
  const std::string written = *files.contents(path);
  const common::JsonObject second = watchpane::readStateFile(files, path);
  FUZZ_CHECK(second == first);
  if (wrote) {
    FUZZ_CHECK(common::writeJson(second, common::KeyOrder::AsStored) == written);
  } else {
    // Text that is not an object is the controller's, left byte for byte.
    FUZZ_CHECK(first.empty());
    FUZZ_CHECK(written == bytes);
  }

  // Padded to 16 bytes either side of the bound, as the first byte says.
  if (size > 0 && size <= watchpane::kStateFileMaxBytes - 16) {
    const size_t target = watchpane::kStateFileMaxBytes - 16 + data[0] % 33;
    files.put(path, bytes + std::string(target - size, ' '));
    const common::JsonObject padded = watchpane::readStateFile(files, path);
    FUZZ_CHECK(target > watchpane::kStateFileMaxBytes ? padded.empty() : padded == first);
  }
  return 0;
}
