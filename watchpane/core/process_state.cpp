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
    : input::PersonInput(p),
      accentColor(kAccentColor),
      markFilePath(markFileUnder(p.files.homeDirectory())),
      arguments(std::move(args)) {}

}  // namespace watchpane
