// Runs a fuzz target over the files given (folders are read one level deep), as libFuzzer runs
// a corpus, so the targets are ordinary tests wherever libFuzzer is not available.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void runOne(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy of its own, so that reading past the input shows under the address sanitizer.
  std::vector<uint8_t> input(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (!entry.is_regular_file()) continue;
        runOne(entry.path());
        ++inputs;
      }
    } else {
      runOne(arg);
      ++inputs;
    }
  }
  // The empty input too: every parser meets it.
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("%d inputs\n", inputs);
  // No input at all means a misnamed corpus: fail rather than pass on nothing.
  return inputs > 0 ? 0 : 1;
}
