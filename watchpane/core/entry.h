#pragma once
// The entry of watchpane: process-wide state, then the mode. Returns the exit status.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace watchpane {

int watchpaneMain(platform::Platform& platform, std::vector<std::string> arguments);

}  // namespace watchpane
