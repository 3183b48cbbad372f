// The cost of the kernel input reader per event: decoding alone, and reading through a device
// (a FIFO here) with the reader's own reads, as the run loop's waits serve it.
#include <benchmark/benchmark.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/evdev/kernel_input.h"
#include "platform/evdev/kernel_input_decoder.h"

namespace {

using platform::linux_impl::KernelEvent;
using platform::linux_impl::KernelInputDecoder;
using platform::linux_impl::KernelInputDevices;

input_event rec(unsigned type, unsigned code, int value) {
  input_event e{};
  e.type = static_cast<__u16>(type);
  e.code = static_cast<__u16>(code);
  e.value = value;
  return e;
}

// One mouse move as a mouse sends it: two relative counts and the report.
const input_event kMove[] = {rec(EV_REL, REL_X, 3), rec(EV_REL, REL_Y, -2), rec(EV_SYN, SYN_REPORT, 0)};

void BM_DecodeMove(benchmark::State& state) {
  KernelInputDecoder decoder(0);
  std::vector<KernelEvent> out;
  out.reserve(16);
  for (auto _ : state) {
    out.clear();
    for (const input_event& r : kMove) decoder.feed(r, 1.0, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeMove);

// Moves written to a FIFO device in batches and read back by the reader.
void BM_ReadMovesThroughADevice(benchmark::State& state) {
  ::signal(SIGPIPE, SIG_IGN);
  char pattern[] = "/tmp/wp-bench-input-XXXXXX";
  const std::filesystem::path root = ::mkdtemp(pattern);
  std::filesystem::create_directories(root / "dev/input");
  std::filesystem::create_directories(root / "sys/devices/pci0000:00/usb1/input/input0/event0");
  std::filesystem::create_directories(root / "sys/class/input");
  std::filesystem::create_directory_symlink("../../devices/pci0000:00/usb1/input/input0/event0",
                                            root / "sys/class/input/event0");
  ::mkfifo((root / "dev/input/event0").c_str(), 0600);
  double now = 1;
  KernelInputDevices reader(root, [&now] { return now; });
  const int writer = ::open((root / "dev/input/event0").c_str(), O_WRONLY | O_NONBLOCK);
  const int batch = static_cast<int>(state.range(0));
  std::vector<input_event> records;
  for (int i = 0; i < batch; ++i) records.insert(records.end(), std::begin(kMove), std::end(kMove));
  std::vector<KernelEvent> out;
  out.reserve(static_cast<size_t>(batch));
  for (auto _ : state) {
    if (::write(writer, records.data(), records.size() * sizeof(input_event)) < 0) {
      state.SkipWithError("write failed");
      break;
    }
    out.clear();
    while (out.size() < static_cast<size_t>(batch)) reader.serve(out);
  }
  state.SetItemsProcessed(state.iterations() * batch);
  ::close(writer);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_ReadMovesThroughADevice)->Arg(1)->Arg(16)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
