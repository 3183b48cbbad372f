#include "watchpane/core/entry.h"

#include <optional>
#include <utility>

#include "watchpane/core/doctor.h"
#include "watchpane/core/overlay_startup.h"
#include "watchpane/core/process_state.h"
#include "watchpane/core/usage.h"
#include "watchpane/focus/focus_modes.h"
#include "watchpane/focus/focus_restore.h"
#include "watchpane/focus/focus_snapshot.h"

namespace watchpane {

namespace {
constexpr int kUsageError = 1;
}

int watchpaneMain(platform::Platform& platform, std::vector<std::string> arguments) {
  ProcessState process(platform, std::move(arguments));
  const std::vector<std::string>& args = process.arguments;

  if (args.size() < 2) return kUsageError;
  const std::string& mode = args[1];
  // A lone --version or --help; with further arguments they are unknown mode words as before.
  if (args.size() == 2 && (mode == "--version" || mode == "--help")) {
    platform.output.print(mode == "--version" ? versionText() : usageText());
    return 0;
  }
  if (mode == "doctor") return runDoctor(platform, {args.begin() + 2, args.end()});
  if (mode == "snapshot") return runSnapshot(platform, args.size() > 2 ? args[2] : std::string());
  if (mode == "restore") {
    if (args.size() < 3) return kUsageError;
    return runRestore(platform, args[2], args.size() > 3 ? std::optional<std::string>(args[3]) : std::nullopt);
  }
  if (args.size() < 4) return kUsageError;
  if (mode == "overlay") return runOverlay(process);
  return kUsageError;
}

std::optional<std::pair<std::string, int>> lostDisplayOutcome(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return std::nullopt;
  const std::string& mode = arguments[1];
  if (mode == "snapshot") {
    focus::FocusSnapshot nothingKnown;
    nothingKnown.targetBundle = arguments.size() > 2 ? arguments[2] : std::string();
    return std::pair{focus::focusSnapshotLine(nothingKnown), 0};
  }
  if (mode == "restore" && arguments.size() > 2) {
    const std::optional<std::string> errorFlag =
        arguments.size() > 3 ? std::optional<std::string>(arguments[3]) : std::nullopt;
    return focus::restoreLostDisplayOutcome(arguments[2], focus::errorFlagFrom(errorFlag));
  }
  return std::nullopt;
}

}  // namespace watchpane
