#pragma once
// The requests the restore mode makes of other applications, and its one way of waiting.
#include <sys/types.h>

#include "platform/platform.h"

namespace watchpane::focus {

// Messaging time-out of the application element while looking for an open menu.
inline constexpr float menuMessagingTimeout = 1.0f;
inline constexpr double kMenuSettleSec = 0.12;

// Runs the main run loop for that many seconds from now; the thread never sleeps.
void runLoopFor(platform::Platform& platform, double seconds);

// Asks for the application to become frontmost: the accessibility request (with trust), the
// activation yield and the activation itself. Results are not looked at.
void bringAppForward(platform::Platform& platform, const platform::RunningApplication& app);

// Closes an open menu among the application's direct children with Escape down and up, posted
// to that process alone and marked as synthetic, then lets the menu settle.
void closeOpenMenu(platform::Platform& platform, pid_t pid);

}  // namespace watchpane::focus
