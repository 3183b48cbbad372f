#pragma once
// The entry of watchpane: process-wide state, then the mode. Returns the exit status.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace watchpane {

int watchpaneMain(platform::Platform& platform, std::vector<std::string> arguments);

// The line and exit status a mode ends with when its display goes away, known from the
// arguments alone, so that main can have it hold before the platform's first request; nothing
// for the modes that end silently then.
std::optional<std::pair<std::string, int>> lostDisplayOutcome(const std::vector<std::string>& arguments);

}  // namespace watchpane
