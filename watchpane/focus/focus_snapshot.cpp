#include "watchpane/focus/focus_snapshot.h"

#include "common/chat_clients.h"
#include "common/json.h"
#include "watchpane/core/process_state.h"
#include "watchpane/focus/element_access.h"
#include "watchpane/focus/focus_modes.h"

namespace watchpane::focus {

FocusSnapshot takeFocusSnapshot(platform::Platform& platform, const std::string& targetBundle) {
  FocusSnapshot snapshot;
  pid_t frontPid = 0;
  auto front = platform.workspace.frontmostApplication();
  if (front) {
    snapshot.bundle = front->bundleIdentifier.value_or("");
    snapshot.name = front->localizedName.value_or("");
    frontPid = front->processIdentifier;
  }
  snapshot.windowTitle = mainWindowTitle(platform, frontPid);

  if (!targetBundle.empty()) {
    auto target = findRunningApp(platform, targetBundle);
    // The chat application runs on Linux under its clients' own identifiers: asked for by its
    // identifier, the client in front is it when it is one of them.
    if (!target && front && frontPid > 0 && targetBundle == common::kWhatsAppBundleIdentifier &&
        common::chatClientOf(front->bundleIdentifier, platform.workspace.frontWindowInstance()) ==
            common::ChatClient::Native) {
      target = front;
    }
    if (target) snapshot.targetWindowTitle = mainWindowTitle(platform, target->processIdentifier);
  }
  snapshot.targetBundle = targetBundle;
  return snapshot;
}

std::string focusSnapshotLine(const FocusSnapshot& snapshot) {
  common::JsonObject object = common::emptyObject();
  object["bundle"] = snapshot.bundle;
  object["name"] = snapshot.name;
  object["window_title"] = snapshot.windowTitle;
  object["target_bundle"] = snapshot.targetBundle;
  object["target_window_title"] = snapshot.targetWindowTitle;
  return common::writeJson(object, common::KeyOrder::Sorted) + "\n";
}

}  // namespace watchpane::focus

namespace watchpane {

int runSnapshot(ProcessState& process, const std::string& targetBundle) {
  focus::FocusSnapshot snapshot = focus::takeFocusSnapshot(process.platform, targetBundle);
  process.platform.output.print(focus::focusSnapshotLine(snapshot));
  return 0;
}

}  // namespace watchpane
