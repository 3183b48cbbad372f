#pragma once
// The record of what the person had in front, taken before the target application is driven.
#include <string>

#include "platform/platform.h"

namespace watchpane::focus {

struct FocusSnapshot {
  std::string bundle;
  std::string name;
  std::string windowTitle;
  std::string targetBundle;
  std::string targetWindowTitle;
};

// Reads the frontmost application once, then the window titles. Changes nothing on the desktop.
FocusSnapshot takeFocusSnapshot(platform::Platform& platform, const std::string& targetBundle);

// Compact JSON with sorted keys and one line feed.
std::string focusSnapshotLine(const FocusSnapshot& snapshot);

}  // namespace watchpane::focus
