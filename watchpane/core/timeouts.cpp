#include "watchpane/core/timeouts.h"

#include "watchpane/core/overlay_state.h"
#include "watchpane/core/state_file.h"

namespace watchpane {

std::optional<int> autoStopCheck(OverlayState& overlay, common::JsonObject& stateDict, double now) {
  if (overlay.hold.holding) return std::nullopt;
  std::optional<double> stopAt = common::numberMember(stateDict, "auto_stop_at");
  if (!stopAt || !(*stopAt > 0) || *stopAt > now) return std::nullopt;
  stateDict["state"] = "timed_out_user_away";
  stateDict["step"] = "heartbeat_or_user_timeout_stopped";
  // The run ends whether or not the write went through.
  writeStateFile(overlay.platform().files, stateDict, overlay.statePath);
  return 0;
}

std::optional<int> silenceCheck(OverlayState& overlay, double now, bool waiting) {
  if (overlay.hold.holding || waiting) return std::nullopt;
  SilenceState& silence = overlay.silence;
  // The tick's read stamped the file a moment ago; only a path that is no regular file is asked
  // about again.
  const std::optional<platform::FileStamp>& stamp = overlay.stateFile.stamp();
  std::optional<double> modified =
      stamp ? std::optional<double>(stamp->modified) : overlay.platform().files.modificationDate(overlay.statePath);
  if (!modified) {
    // A file that was there and is gone (deleted, its folder removed, a link loop) has a
    // controller as silent as an unmodified one; a file never seen yet keeps the run going.
    if (!silence.fileSeen) return std::nullopt;
    if (!silence.unreadableSince) silence.unreadableSince = now;
    if (now - *silence.unreadableSince > overlay.maxSilenceSec) return 0;
    return std::nullopt;
  }
  silence.fileSeen = true;
  silence.unreadableSince.reset();
  if (now - *modified > overlay.maxSilenceSec) return 0;
  return std::nullopt;
}

}  // namespace watchpane
