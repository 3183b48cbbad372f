// Cost of the input listener for a stream of pointer moves relayed by a remote-desktop relay,
// after its first event has put the relay's verdict in the cache.
#include <benchmark/benchmark.h>

#include "platform/fake/fake_desktop.h"
#include "watchpane/core/process_state.h"
#include "watchpane/input/human_input_monitor.h"

namespace {

constexpr int64_t kAgentPid = 4242;

void BM_OnTappedEventAgentPointerMoves(benchmark::State& state) {
  platform::fake::FakeDesktop desk;
  watchpane::ProcessState process{desk.platform(), {"watchpane", "overlay"}};
  desk.remoteRelays.relays[kAgentPid] = {"x11vnc", "bench"};
  desk.clock.advance(10);  // well past the start-up grace

  platform::InputEvent move;
  move.kind = platform::InputKind::PointerMoved;
  move.origin = platform::InputOrigin::software("bench", kAgentPid);
  move.deltaX = 3;
  move.deltaY = 4;
  watchpane::input::onTappedEvent(process, move);  // fills the cache

  for (auto _ : state) {
    watchpane::input::onTappedEvent(process, move);
    benchmark::DoNotOptimize(process.monitor.lastHumanInputAt);
  }
  if (desk.remoteRelays.asked.size() != 1) state.SkipWithError("relays asked again after the first event");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnTappedEventAgentPointerMoves)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
