#pragma once
// State every watchpane mode shares, created before the mode is chosen: what the input part
// keeps of the person's input (the desktop, the monitor's clocks, the relays' verdicts, the
// person's last click), and the values the overlay starts from.
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/platform.h"
#include "watchpane/input/person_input.h"

namespace watchpane {

inline constexpr platform::Color kAccentColor = platform::Color::calibrated(0, 0.62, 0.66, 1);
inline constexpr const char* kMarkFileRelativePath = "Library/Caches/KOVA/ui_action/last_mark";

// The input part is a base, so that it is handed down alone: the buttons and the monitor see
// the person's input, never the rest of the process.
struct ProcessState : input::PersonInput {
  // Creates the items: monitor clocks, remote-relay verdicts, the person's last click (the
  // input part), then accent colour, mark file and the arguments.
  ProcessState(platform::Platform& platform, std::vector<std::string> arguments);

  platform::Color accentColor;
  std::string markFilePath;
  std::vector<std::string> arguments;  // program path first
};

}  // namespace watchpane
