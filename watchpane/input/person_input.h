#pragma once
// What tells the person's input from everyone else's, kept for the life of the process: the
// human input monitor's clocks, the remote relays' verdicts and the person's last accepted click
// on a button. The buttons write the click; the monitor reads it back.
#include "platform/geometry.h"
#include "platform/platform.h"
#include "watchpane/input/human_input_monitor.h"
#include "watchpane/input/remote_control.h"

namespace watchpane::input {

// Time and window location of the person's last accepted button click.
struct PersonClick {
  double lastPersonClickAt = 0;
  platform::Point lastPersonClickPoint{-1, -1};
};

struct PersonInput {
  // The monitor's clocks start now; no verdict and no click yet.
  explicit PersonInput(platform::Platform& platform);

  platform::Platform& platform;
  HumanInputMonitor monitor;
  RemoteControl remoteControl;
  PersonClick personClick;
};

}  // namespace watchpane::input
