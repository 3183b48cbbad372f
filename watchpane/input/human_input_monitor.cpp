#include "watchpane/input/human_input_monitor.h"

#include <cmath>
#include <optional>

#include "common/trace.h"
#include "watchpane/input/person_input.h"
#include "watchpane/input/remote_control.h"

namespace watchpane::input {

void installHumanInputTap(PersonInput& person) {
  auto watch = person.platform.input.watchInput(humanInputKinds, [&person](const platform::InputEvent& event) {
    onTappedEvent(person, event);
  });
  // Typically no permission or no readable device: the idle counters answer instead.
  if (!watch) return;
  person.monitor.inputWatch = std::move(watch);
  person.monitor.tapInstalled = true;
}

void onTappedEvent(PersonInput& person, const platform::InputEvent& event) {
  HumanInputMonitor& monitor = person.monitor;
  const double now = person.platform.clock.absoluteTime();
  if (now - monitor.monitorStartedAt < kStartupGraceSec) return;
  // Someone took the person's devices from them: the run pauses, whoever did it.
  if (event.kind == platform::InputKind::DevicesTampered) {
    common::trace("input", "the person's devices were tampered with: pausing");
    monitor.lastHumanInputAt = now;
    return;
  }
  // The agent's input, our own and input nobody can place are not the person's.
  if (!isPersonsInput(person.platform.remoteRelays, person.remoteControl, event.origin, "input")) return;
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

double secondsSinceHumanInput(PersonInput& person) {
  const HumanInputMonitor& monitor = person.monitor;
  const double now = person.platform.clock.absoluteTime();
  const double sinceStart = now - monitor.monitorStartedAt;
  // Also catches a clock set back before the start and a non-numeric time.
  if (!(sinceStart >= kStartupGraceSec)) return noHumanInputSeconds;

  double age = noHumanInputSeconds;
  bool usable = false;
  if (monitor.tapInstalled) {
    age = now - monitor.lastHumanInputAt;
    usable = monitor.lastHumanInputAt > 0;
  } else {
    age = idleCounterAge(person.platform.input);
    usable = sinceStart - age >= kStartupGraceSec;
  }
  double result = noHumanInputSeconds;
  if (usable) result = age >= 0 ? age : 0;  // negative or non-numeric: 0

  // The newest input is the person's own click on a prompt button: an answer, not a takeover.
  const double lastClickAt = person.personClick.lastPersonClickAt;
  if (lastClickAt > 0 && std::fabs((now - result) - lastClickAt) < kClickEchoSec) return noHumanInputSeconds;
  return result;
}

}  // namespace watchpane::input
