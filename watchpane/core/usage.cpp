#include "watchpane/core/usage.h"

#include "common/version.h"

namespace watchpane {

std::string versionText() { return std::string("watchpane ") + common::kVersion + "\n"; }

std::string usageText() {
  return "Usage: watchpane snapshot [TARGET_ID]\n"
         "       watchpane restore SNAPSHOT_JSON [1]\n"
         "       watchpane overlay STATE_FILE CONTROLLER_PID\n"
         "       watchpane doctor [--json]\n"
         "       watchpane --version | --help\n"
         "\n"
         "Shows the person that an automation agent is acting on their desktop and pauses the\n"
         "agent when they touch the mouse or keyboard (overlay); records and gives back which\n"
         "application and window they had in front (snapshot, restore); checks what this\n"
         "desktop offers (doctor). See watchpane(1).\n"
         "\n"
         "--version and --help are answered only alone. Any other command line that is not\n"
         "a mode with its arguments (-h, help, overlay --help, doctor --help, a missing\n"
         "argument) is a usage error: exit status 1 and nothing printed, so that a\n"
         "controller tells it by the status alone. EXIT STATUS in watchpane(1) lists them.\n";
}

}  // namespace watchpane
