#include <string>
#include <vector>

#include "platform/session/linux_platform.h"
#include "platform/linux/standard_streams.h"
#include "watchpane/core/entry.h"

int main(int argc, char** argv) {
  platform::linux_impl::guardStandardDescriptors();
  std::vector<std::string> arguments(argv, argv + argc);
  auto desktop = platform::linux_impl::LinuxPlatform::create();
  int status = watchpane::watchpaneMain(desktop->platform(), std::move(arguments));
  desktop->flushOutput();
  return status;
}
