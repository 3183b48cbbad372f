#pragma once
// The entry of rowpeek: --version and --help, else the reader run. Returns the exit status.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace rowpeek {

// arguments: the process arguments, program path first.
int rowpeekMain(platform::Platform& platform, const std::vector<std::string>& arguments);

}  // namespace rowpeek
