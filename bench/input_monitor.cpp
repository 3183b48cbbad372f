// Cost of the tap callback for a stream of pointer moves relayed by a remote-desktop agent,
// after its first event has put the agent's verdict in the cache.
#include <benchmark/benchmark.h>

#include "platform/fake/fake_desktop.h"
#include "watchpane/core/process_state.h"
#include "watchpane/input/human_input_monitor.h"

namespace {

constexpr int64_t kAgentPid = 4242;

void BM_OnTappedEventAgentPointerMoves(benchmark::State& state) {
  platform::fake::FakeDesktop desk;
  watchpane::ProcessState process{desk.platform(), {"watchpane", "overlay"}};
  desk.codeSigning.identities[kAgentPid] = {process.remoteControl.requirements[0]};
  desk.clock.advance(10);  // well past the start-up grace

  platform::InputEvent move;
  move.type = platform::eventtype::MouseMoved;
  move.sourceUnixProcessId = kAgentPid;
  move.deltaX = 3;
  move.deltaY = 4;
  watchpane::input::onTappedEvent(process, platform::eventtype::MouseMoved, move);  // fills the cache

  for (auto _ : state) {
    watchpane::input::onTappedEvent(process, platform::eventtype::MouseMoved, move);
    benchmark::DoNotOptimize(process.monitor.lastHumanInputAt);
  }
  if (desk.codeSigning.calls.size() != 3) state.SkipWithError("code signing asked again after the first event");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnTappedEventAgentPointerMoves)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
