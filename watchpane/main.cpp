#include <string>
#include <vector>

#include "platform/session/linux_platform.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/standard_streams.h"
#include "watchpane/core/entry.h"

int main(int argc, char** argv) {
  platform::linux_impl::guardStandardDescriptors();
  // The overlay's reader may close its end at any time; its lines are then dropped.
  platform::linux_impl::ignoreBrokenPipes();
  std::vector<std::string> arguments(argv, argv + argc);
  // From before the platform's first request on: a display lost while it is set up still gets
  // the mode's line.
  if (auto lost = watchpane::lostDisplayOutcome(arguments)) {
    platform::linux_impl::setLostDisplayOutcome(std::move(lost->first), lost->second);
  }
  auto desktop = platform::linux_impl::LinuxPlatform::create();
  int status = watchpane::watchpaneMain(desktop->platform(), std::move(arguments));
  desktop->flushOutput();
  // Said already: a display lost from here on (while the platform closes) adds nothing.
  platform::linux_impl::setLostDisplayOutcome({}, status);
  return status;
}
