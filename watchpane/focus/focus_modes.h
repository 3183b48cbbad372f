#pragma once
// The snapshot and restore modes; each returns the process's exit status.
#include <optional>
#include <string>

#include "platform/platform.h"

namespace watchpane {

int runSnapshot(platform::Platform& platform, const std::string& targetBundle);
int runRestore(platform::Platform& platform, const std::string& snapshotJson,
               const std::optional<std::string>& errorFlag);

}  // namespace watchpane
