#pragma once
// The snapshot and restore modes; each returns the process's exit status.
#include <optional>
#include <string>

namespace watchpane {

struct ProcessState;

int runSnapshot(ProcessState& process, const std::string& targetBundle);
int runRestore(ProcessState& process, const std::string& snapshotJson, const std::optional<std::string>& errorFlag);

}  // namespace watchpane
