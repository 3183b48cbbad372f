#include "watchpane/core/doctor_windows.h"

namespace watchpane {

namespace {

// How restore brings windows back when the accessibility tree tells the windows.
std::string activationText(const std::string& means) {
  if (means == "KWin scripting") {
    return "restore brings windows back through KWin's scripting interface";
  }
  const std::string refusal =
      "; a compositor that prevents focus stealing (GNOME) may refuse, and restore then reports restored false";
  if (means == "application activation with a token") {
    return "restore asks the application to activate itself (org.freedesktop.Application) with an activation "
           "token from the compositor (xdg-activation-v1)" + refusal;
  }
  return "restore asks the application to activate itself (org.freedesktop.Application), else its window "
         "through accessibility; the compositor gives no activation tokens" + refusal;
}

// What stands between restore and GNOME Shell's own activation, and how to remove it.
struct ExtensionAdvice {
  std::string detail, fix;
};
ExtensionAdvice shellExtensionAdvice(const std::string& state) {
  const std::string uuid = "watchpane@users.noreply.github.com";
  const std::string enable = "gnome-extensions enable " + uuid;
  const std::string login = "GNOME loads a newly installed extension at the next login under Wayland (log out and in)";
  if (state == "missing") {
    return {"the package's GNOME Shell extension (" + uuid + ") is not installed",
            "install the watchpane package (it puts the extension in /usr/share/gnome-shell/extensions), run `" +
                enable + "`; " + login};
  }
  if (state == "not loaded") {
    return {"the package's GNOME Shell extension (" + uuid + ") is installed but GNOME Shell has not loaded it yet",
            "run `" + enable + "`; " + login};
  }
  if (state == "disabled") {
    return {"the package's GNOME Shell extension (" + uuid + ") is installed but not enabled", "run `" + enable + "`"};
  }
  return {"the package's GNOME Shell extension (" + uuid + ") is enabled but does not answer (an error, or a GNOME "
          "Shell version it was not made for: it is made for GNOME 43 and 44)",
          "use a GNOME Shell it was made for, or a package made for yours, and log out and in"};
}

}  // namespace

DoctorCheck waylandWindowsCheck(const platform::SessionFacts& session, const platform::AccessibilityBusFacts& bus) {
  DoctorCheck c{"windows", "windows", CheckStatus::Ok, "", ""};
  if (session.windowSource == "foreign toplevel") {
    c.detail = "the compositor lists its windows with their app ids and the active one, and activates them "
               "(wlr-foreign-toplevel-management): snapshot names the application in front, restore brings "
               "windows back, rowpeek checks the chat application is in front";
    return c;
  }
  if (session.windowSource == "GNOME Shell extension") {
    c.detail = "GNOME Shell lists its windows with the focused one and activates them through the package's "
               "extension (watchpane@users.noreply.github.com, enabled): snapshot names the application in front, "
               "restore brings windows back, rowpeek checks the chat application is in front";
    return c;
  }
  std::string offered = session.windowList == "ext-foreign-toplevel-list"
                            ? "the compositor lists its windows (ext-foreign-toplevel-list) but tells no active one"
                            : "the compositor lists no windows to an ordinary client";
  if (!bus.registryAnswers) {
    c.status = CheckStatus::Fail;
    c.detail = offered + ", and without the accessibility bus nothing else tells them: snapshot sees no "
                         "application in front, restore brings nothing back and rowpeek refuses";
    c.fix = "bring up the accessibility bus and its registry (see the accessibility line)";
    return c;
  }
  // Restore may be refused where only the application itself can be asked.
  if (session.windowActivation != "KWin scripting") c.status = CheckStatus::Note;
  c.detail = offered + "; the accessibility tree tells them: the application in front is the one whose window "
                       "it marks active, the window's name its title, so snapshot names it and rowpeek checks "
                       "the chat application is in front; " + activationText(session.windowActivation);
  if (!session.shellExtension.empty()) {
    // GNOME refuses every activation an ordinary client asks for: only the Shell brings windows back.
    ExtensionAdvice advice = shellExtensionAdvice(session.shellExtension);
    c.detail += "; " + advice.detail + ", so GNOME refuses restore's activation and restore reports restored false";
    c.fix = advice.fix;
  }
  return c;
}

}  // namespace watchpane
