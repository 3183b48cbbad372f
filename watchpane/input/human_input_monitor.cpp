#include "watchpane/input/human_input_monitor.h"

#include <cmath>
#include <optional>

#include "common/trace.h"
#include "watchpane/core/process_state.h"
#include "watchpane/input/remote_control.h"

namespace watchpane::input {

void installHumanInputTap(ProcessState& process) {
  auto watch = process.platform.input.watchInput(humanInputKinds, [&process](const platform::InputEvent& event) {
    onTappedEvent(process, event);
  });
  // Typically no permission or no readable device: the idle counters answer instead.
  if (!watch) return;
  process.monitor.inputWatch = std::move(watch);
  process.monitor.tapInstalled = true;
}

void onTappedEvent(ProcessState& process, const platform::InputEvent& event) {
  HumanInputMonitor& monitor = process.monitor;
  const double now = process.platform.clock.absoluteTime();
  if (now - monitor.monitorStartedAt < kStartupGraceSec) return;
  // Someone took the person's devices from them: the run pauses, whoever did it.
  if (event.kind == platform::InputKind::DevicesTampered) {
    common::trace("input", "the person's devices were tampered with: pausing");
    monitor.lastHumanInputAt = now;
    return;
  }
  // The agent's input, our own and input nobody can place are not the person's.
  if (!isPersonsInput(process.platform.remoteRelays, process.remoteControl, event.origin, "input")) return;
  // Jitter of a resting hand goes back and forth and sums to little over the window; a slow
  // hand's counts, each below the threshold, add up.
  if (event.kind == platform::InputKind::PointerMoved) {
    const bool handAtWork = monitor.recentMoves.add(now, event.deltaX, event.deltaY) >= kMoveThresholdPoints;
    const bool drift = monitor.driftMoves.add(now, event.deltaX, event.deltaY) >= kDriftThresholdPoints;
    if (!handAtWork && !drift) return;
  }
  monitor.lastHumanInputAt = now;
}

namespace {

// The newest input of any source, from the per-type idle counters.
double idleCounterAge(platform::Input& input) { return input.secondsSinceInput(humanInputKinds); }

}  // namespace

double secondsSinceHumanInput(ProcessState& process) {
  const HumanInputMonitor& monitor = process.monitor;
  const double now = process.platform.clock.absoluteTime();
  const double sinceStart = now - monitor.monitorStartedAt;
  // Also catches a clock set back before the start and a non-numeric time.
  if (!(sinceStart >= kStartupGraceSec)) return noHumanInputSeconds;

  double age = noHumanInputSeconds;
  bool usable = false;
  if (monitor.tapInstalled) {
    age = now - monitor.lastHumanInputAt;
    usable = monitor.lastHumanInputAt > 0;
  } else {
    age = idleCounterAge(process.platform.input);
    usable = sinceStart - age >= kStartupGraceSec;
  }
  double result = noHumanInputSeconds;
  if (usable) result = age >= 0 ? age : 0;  // negative or non-numeric: 0

  // The newest input is the person's own click on a prompt button: an answer, not a takeover.
  const double lastClickAt = process.personClick.lastPersonClickAt;
  if (lastClickAt > 0 && std::fabs((now - result) - lastClickAt) < kClickEchoSec) return noHumanInputSeconds;
  return result;
}

}  // namespace watchpane::input
