#include "watchpane/input/human_input_monitor.h"

#include <cmath>
#include <optional>

#include "watchpane/core/process_state.h"

namespace watchpane::input {

uint64_t eventMask(std::span<const uint32_t> types) {
  uint64_t mask = 0;
  for (uint32_t type : types) {
    if (type < 64) mask |= uint64_t{1} << type;
  }
  return mask;
}

uint64_t humanEventMask() { return eventMask(humanEventTypes); }

void installHumanInputTap(ProcessState& process) {
  platform::Input& input = process.platform.input;
  HumanInputMonitor& monitor = process.monitor;
  auto tap = input.tapCreate(platform::TapLocation::Session, platform::TapPlacement::HeadInsert,
                             platform::TapOptions::ListenOnly, humanEventMask(),
                             [&process](uint32_t type, const platform::InputEvent& event) {
                               onTappedEvent(process, type, event);
                             });
  // Typically no permission to observe input: the idle counters answer instead.
  if (!tap) return;
  monitor.eventTap = tap;
  auto source = input.createRunLoopSource(*tap, 0);
  // A tap that never reaches the run loop delivers nothing; the idle counters are then better.
  if (!source) return;
  monitor.runLoopSource = source;
  input.addRunLoopSource(*source, platform::RunLoopMode::Common);
  input.tapEnable(*tap, true);
  monitor.tapInstalled = true;
}

void onTappedEvent(ProcessState& process, uint32_t type, const platform::InputEvent& event) {
  HumanInputMonitor& monitor = process.monitor;
  // Disabled by time-out or by user input: turn it back on; events missed meanwhile stay missed.
  if (type >= platform::eventtype::TapDisabledByTimeout) {
    if (monitor.eventTap) process.platform.input.tapEnable(*monitor.eventTap, true);
    return;
  }
  const double now = process.platform.clock.absoluteTime();
  if (now - monitor.monitorStartedAt < kStartupGraceSec) return;
  if (event.sourceUserData == syntheticEventMarker) return;
  // Posted by another process: only a remote-desktop agent relays a person's input.
  const int64_t sourcePid = event.sourceUnixProcessId;
  if (sourcePid != 0 && !isRemoteControlSource(process.platform.codeSigning, process.remoteControl, sourcePid)) {
    return;
  }
  // Jitter of a resting hand goes back and forth and sums to little over the window; a slow
  // hand's counts, each below the threshold, add up.
  if (type == platform::eventtype::MouseMoved &&
      monitor.recentMoves.add(now, event.deltaX, event.deltaY) < kMoveThresholdPoints) {
    return;
  }
  monitor.lastHumanInputAt = now;
}

namespace {

// The newest input of any source, from the per-type idle counters.
std::optional<double> idleCounterAge(platform::Input& input) {
  std::optional<double> age;
  for (uint32_t type : humanEventTypes) {
    const double answer = input.secondsSinceLastEventType(platform::EventSourceState::CombinedSession, type);
    if (!age || answer < *age) age = answer;
  }
  return age;
}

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
    age = idleCounterAge(process.platform.input).value_or(noHumanInputSeconds);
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
