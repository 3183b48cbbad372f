#include "platform/linux/empty_desktop.h"

namespace platform::linux_impl {

void EmptyApplication::runUntilDate(double deadline) {
  double wait = deadline - clock_.absoluteTime();
  if (wait > 0) processes_.sleepMicroseconds(static_cast<uint64_t>(wait * 1e6));
}

std::optional<AppEvent> EmptyApplication::nextEventUntilDate(double deadline) {
  runUntilDate(deadline);
  return std::nullopt;
}

}  // namespace platform::linux_impl
