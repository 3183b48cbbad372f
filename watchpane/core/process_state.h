#pragma once
// State every watchpane mode shares, created before the mode is chosen.
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/platform.h"
#include "watchpane/display/person_button.h"
#include "watchpane/input/human_input_monitor.h"
#include "watchpane/input/remote_control.h"

namespace watchpane {

inline constexpr platform::Color kAccentColor = platform::Color::calibrated(0, 0.62, 0.66, 1);
inline constexpr const char* kMarkFileRelativePath = "Library/Caches/KOVA/ui_action/last_mark";

struct ProcessState {
  // Creates the items in their order: accent colour, mark file, monitor clocks, remote-relay
  // verdicts, the person's last click, the arguments.
  ProcessState(platform::Platform& platform, std::vector<std::string> arguments);

  platform::Platform& platform;
  platform::Color accentColor;
  std::string markFilePath;
  input::HumanInputMonitor monitor;
  input::RemoteControl remoteControl;
  display::PersonClick personClick;
  std::vector<std::string> arguments;  // program path first
};

}  // namespace watchpane
