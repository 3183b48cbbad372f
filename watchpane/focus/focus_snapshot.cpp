#include "watchpane/focus/focus_snapshot.h"

#include "common/chat_clients.h"
#include "common/json.h"
#include "watchpane/focus/element_access.h"
#include "watchpane/focus/focus_modes.h"
#include "watchpane/focus/window_titles.h"

namespace watchpane::focus {

FocusSnapshot takeFocusSnapshot(platform::Platform& platform, const std::string& targetBundle) {
  FocusSnapshot snapshot;
  const std::optional<platform::RunningApplication> front = platform.workspace.frontmostApplication();
  if (front) {
    snapshot.bundle = front->bundleIdentifier.value_or("");
    snapshot.name = front->localizedName.value_or("");
  }
  // The window system's title of the window in front: an application without an accessibility
  // tree has one, and one that does not answer is not asked.
  snapshot.windowTitle = frontWindowTitle(platform, front);

  if (!targetBundle.empty()) {
    auto target = findRunningApp(platform, targetBundle);
    // The chat application runs on Linux under its clients' own identifiers: asked for by its
    // identifier, the client in front is it when it is one of them.
    if (!target && front && front->processIdentifier > 0 && targetBundle == common::kWhatsAppBundleIdentifier &&
        common::chatClientOf(front->bundleIdentifier, platform.workspace.frontWindowInstance()) ==
            common::ChatClient::Native) {
      target = front;
    }
    if (target) snapshot.targetWindowTitle = applicationWindowTitle(platform, *target);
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

int runSnapshot(platform::Platform& platform, const std::string& targetBundle) {
  // A display that goes away meanwhile still gets the record, with nothing known of the desktop.
  focus::FocusSnapshot nothingKnown;
  nothingKnown.targetBundle = targetBundle;
  platform.output.setOutcomeIfDisplayLost(focus::focusSnapshotLine(nothingKnown), 0);
  focus::FocusSnapshot snapshot = focus::takeFocusSnapshot(platform, targetBundle);
  platform.output.print(focus::focusSnapshotLine(snapshot));
  return 0;
}

}  // namespace watchpane
