#include "watchpane/core/process_state.h"

#include <utility>

namespace watchpane {

namespace {

// The mark file under the home folder; no path at all when the home folder is unknown, so
// nothing relative to the working folder is ever read in its place.
std::string markFileUnder(const std::string& home) {
  if (home.empty()) return {};
  std::string path = home;
  if (path.back() != '/') path += '/';
  return path + kMarkFileRelativePath;
}

}  // namespace

ProcessState::ProcessState(platform::Platform& p, std::vector<std::string> args)
    : platform(p),
      accentColor(kAccentColor),
      markFilePath(markFileUnder(p.files.homeDirectory())),
      monitor{.monitorStartedAt = p.clock.absoluteTime(),
              .lastHumanInputAt = 0,
              .inputWatch = nullptr,
              .tapInstalled = false,
              .recentMoves = {0.1, 0.01},
              .driftMoves = {input::kDriftWindowSec, 0.05}},
      remoteControl{},
      personClick{},
      arguments(std::move(args)) {}

}  // namespace watchpane
