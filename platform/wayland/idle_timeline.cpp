#include "platform/wayland/idle_timeline.h"

#include <algorithm>

namespace platform::wayland_impl {

void IdleTimeline::idled(double at) {
  // The last input came one timeout before the notice; without a resumed notice first, the
  // input that ended was older than the notification and tells nothing.
  if (active_) lastInput_ = std::max(lastInput_, at - timeout_);
  active_ = false;
}

void IdleTimeline::resumed(double at) {
  active_ = true;
  seen_ = true;
  lastInput_ = at;
}

double IdleTimeline::secondsSinceInput(double now, double unknown) const {
  if (!seen_) return unknown;
  if (active_) return 0;
  return std::max(0.0, now - lastInput_);
}

}  // namespace platform::wayland_impl
