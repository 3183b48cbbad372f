#include "watchpane/core/doctor_windows.h"

namespace watchpane {

DoctorCheck waylandWindowsCheck(const platform::SessionFacts& session) {
  DoctorCheck c{"windows", "windows", CheckStatus::Ok, "", ""};
  if (session.windowList == "wlr-foreign-toplevel-management") {
    c.detail = "the compositor lists its windows with their app ids and the active one, and activates them "
               "(wlr-foreign-toplevel-management): snapshot names the application in front, restore brings "
               "windows back, rowpeek checks the chat application is in front";
  } else if (session.windowList == "ext-foreign-toplevel-list") {
    c.status = CheckStatus::Fail;
    c.detail = "the compositor lists its windows (ext-foreign-toplevel-list) but tells neither which one is active "
               "nor takes activation requests: snapshot sees no application in front, restore brings nothing back "
               "and rowpeek refuses";
    c.fix = "use a compositor that offers wlr-foreign-toplevel-management (sway, Hyprland, labwc, river, Wayfire)";
  } else {
    c.status = CheckStatus::Fail;
    c.detail = "the compositor lists no windows to an ordinary client (GNOME and KDE Plasma do not): snapshot sees "
               "no application in front, restore brings nothing back and rowpeek refuses";
    c.fix = "use a compositor that offers wlr-foreign-toplevel-management (sway, Hyprland, labwc, river, Wayfire), "
            "or an X11 session";
  }
  return c;
}

}  // namespace watchpane
