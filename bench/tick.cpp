// One whole overlay tick on the in-memory desktop with a 4 KB state file: the time-out checks,
// the panels, the hold step and the step line. The file is parsed again only when it changed:
// the plain cases leave it as it is (a controller between two steps), the Rewritten cases put a
// new file in place before every tick, which is then read and parsed in full.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/fake/fake_desktop.h"
#include "watchpane/core/overlay_loop.h"
#include "watchpane/core/overlay_startup.h"
#include "watchpane/core/overlay_state.h"
#include "watchpane/core/process_state.h"

namespace {

constexpr const char* kPath = "/home/person/task/state.json";

// A controller's file of about 4 KB: the keys the overlay reads plus the controller's own.
std::string stateFileOf4KB(const std::string& state, double now) {
  common::JsonObject object{{"state", state},
                            {"step", "Typing the reply into the message field"},
                            {"step_index", 3},
                            {"total_steps", 9},
                            {"waiting_user", false},
                            {"auto_stop_at", now + 600},
                            {"idle_settle_sec", 0.55},
                            {"hold_countdown_sec", 5}};
  for (int i = 0; common::writeJson(object, common::KeyOrder::AsStored).size() < 4096 - 80; ++i) {
    object["history"].push_back({{"at", now - i}, {"action", "click"}, {"target", "button " + std::to_string(i)}});
  }
  std::string bytes = common::writeJson(object, common::KeyOrder::AsStored);
  bytes.resize(4096 - 1, ' ');  // JSON allows trailing white space
  return bytes;
}

void runTicks(benchmark::State& bench, const std::string& state, bool rewritten) {
  platform::fake::FakeDesktop desk;
  desk.addStandardScreen();
  desk.processes.alive = {4242};
  watchpane::ProcessState process(desk.platform(), {"watchpane", "overlay", kPath, "4242"});
  watchpane::OverlayState overlay(process);
  if (watchpane::startOverlay(overlay)) {
    bench.SkipWithError("the overlay did not start");
    return;
  }
  desk.files.put(process.markFilePath, "640,400");
  const std::string bytes = stateFileOf4KB(state, desk.clock.wallTime());
  desk.files.put(kPath, bytes);
  for (auto _ : bench) {
    if (rewritten) desk.files.put(kPath, bytes);
    watchpane::TickResult result = watchpane::runTick(overlay);
    if (result.exitStatus) {
      bench.SkipWithError("the run ended");
      break;
    }
    benchmark::DoNotOptimize(result);
  }
  bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * 4096);
}

void BM_TickActive4KB(benchmark::State& bench) { runTicks(bench, "active", false); }
void BM_TickPaused4KB(benchmark::State& bench) { runTicks(bench, "paused", false); }
void BM_TickActive4KBRewritten(benchmark::State& bench) { runTicks(bench, "active", true); }
void BM_TickPaused4KBRewritten(benchmark::State& bench) { runTicks(bench, "paused", true); }

BENCHMARK(BM_TickActive4KB)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TickPaused4KB)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TickActive4KBRewritten)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_TickPaused4KBRewritten)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
