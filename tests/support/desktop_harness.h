#pragma once
// A headless desktop for one test (or test suite): started on its own display numbers through
// scripts/desktop-session and stopped by pid when the harness goes, even when the test fails.
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/run_binary.h"

namespace testsupport {

enum class Compositor { Sway, Weston, Mutter, KWin, GnomeShell };
enum class Remote { Off, Vnc, Xrdp };  // not "None": X names a macro so

struct DesktopOptions {
  int width = 1440;
  int height = 900;
  bool windowManager = true;
  bool compositor = false;
  bool accessibility = false;
  bool nested = false;  // an Xephyr display inside the Xvfb one
  bool wayland = false;  // a headless sway instead of the X desktop
  // With wayland: sway, or weston, mutter (GNOME's) or kwin_wayland (KDE Plasma's) instead.
  Compositor waylandCompositor = Compositor::Sway;
  // With GnomeShell: the package's Shell extension installed in the session's own home and enabled.
  bool shellExtension = false;
  // Another window manager than openbox: "icewm", "fluxbox", "i3" or "xfwm4".
  const char* windowManagerName = nullptr;
  // A remote desktop as the display: Vnc (Xtigervnc, with noVNC on a local port: env() then
  // holds VNC_SOCKET, VNC_PASSWORD_FILE and NOVNC_PORT) or Xrdp (Xorg with xorgxrdp, served by
  // xrdp on RDP_SOCKET; outerDisplay() is then a display of its own for the person's viewer).
  Remote remote = Remote::Off;
};

class DesktopHarness {
 public:
  // serverArguments go to the X server as they are (for example "-extension", "NAME").
  explicit DesktopHarness(DesktopOptions options = {}, const std::vector<std::string>& serverArguments = {});
  ~DesktopHarness();
  DesktopHarness(const DesktopHarness&) = delete;
  DesktopHarness& operator=(const DesktopHarness&) = delete;

  // False when Xvfb is not installed at all (tests then skip) or something failed to start.
  static bool xvfbInstalled();
  static bool swayInstalled();
  // Whether a program of that name is on the PATH the desktop runs with.
  static bool installed(const std::string& program);
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // Where the programs run (the inner display when nested).
  std::string display() const { return env_.count("DISPLAY") ? env_.at("DISPLAY") : std::string(); }
  // Nested: xdotool acting here reaches display() through devices that look like hardware.
  std::string outerDisplay() const { return outer_; }
  // The process of display()'s X server.
  pid_t serverPid() const { return serverPid_; }
  // DISPLAY or WAYLAND_DISPLAY and SWAYSOCK, DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR.
  std::map<std::string, std::string> env() const { return env_; }

  // Starts a program in the desktop's environment; it is killed at teardown.
  pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv = {});
  // Runs a program to completion in the desktop's environment.
  RunResult run(const std::vector<std::string>& argv, double timeoutSec = 10,
                const std::map<std::string, std::string>& extraEnv = {});

 private:
  bool ok_ = false;
  std::string error_;
  std::string session_;
  std::string outer_;
  pid_t serverPid_ = -1;
  std::map<std::string, std::string> env_;
  std::vector<pid_t> children_;
};

}  // namespace testsupport
