#include "watchpane/core/doctor_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/text.h"

namespace watchpane::checks {

namespace {

using platform::AccessibilityBusSource;

// Window manager hints the programs read: without the first two no application is known to be
// in front; without the others some placement or ordering is rougher.
const std::vector<std::string> kNeededHints = {"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST"};
const std::vector<std::pair<std::string, std::string>> kHelpfulHints = {
    {"_NET_CLIENT_LIST_STACKING", "windows are not known in stacking order"},
    {"_NET_WORKAREA", "the status pill may sit under the desktop's panels"},
    {"_NET_CURRENT_DESKTOP", "restore cannot switch to a window on another desktop"},
    {"_NET_FRAME_EXTENTS", "window frames are taken without their decorations"},
};

const char* const kDisplayFix =
    "run it inside the person's X session, with DISPLAY set (and XAUTHORITY where the session uses one)";

// One command brings up both: asking the session bus for the accessibility bus's address
// starts its launcher, and a ping to the registry on that bus starts the registry. read takes
// the address without the reply's indent (the reply has no line feed, so read's own status
// says nothing); no ping is sent when no address came.
const char* const kBringUpAccessibility =
    "dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress | "
    "{ read -r a; [ -n \"$a\" ] && dbus-send --bus=\"$a\" --print-reply --dest=org.a11y.atspi.Registry "
    "/org/a11y/atspi/accessible/root org.freedesktop.DBus.Peer.Ping; }";

// The accessibility switch's command, with the value it sets.
std::string switchCommand(const char* value) {
  return std::string("dbus-send --session --type=method_call --dest=org.a11y.Bus /org/a11y/bus "
                     "org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:") +
         value;
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string number(double value) {
  char text[32];
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e9) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.3g", value);
  }
  return text;
}

// Names that come from the environment or the compositor, shown back.
std::string shown(const std::string& value) { return common::shownBack(value, 40); }

DoctorCheck skipped(std::string name, std::string title) {
  return {std::move(name), std::move(title), CheckStatus::Skipped, "not looked at: no X display", ""};
}

std::string xDisplayState(const platform::DisplayFacts& d) {
  if (d.reachable) return "X display " + shown(d.name) + " answers";
  return d.name.empty() ? "DISPLAY is not set" : "X display " + shown(d.name) + " does not answer";
}

// Read access to the kernel's devices, and no more: the input group may also write to them.
std::string readOnlyRuleFix(const std::string& user) {
  const std::string name = user.empty() ? "USERNAME" : shown(user);
  return "give this user read-only access to the devices with a udev rule (package acl), "
         "/etc/udev/rules.d/70-watchpane.rules: SUBSYSTEM==\"input\", KERNEL==\"event*\", "
         "RUN+=\"/usr/bin/setfacl -m u:" + name + ":r /dev/input/%k\", then sudo udevadm control --reload && "
         "sudo udevadm trigger --subsystem-match=input. Not the input group: its members may also write to the "
         "devices, so an agent running as this user could inject input that reads as the hardware's";
}

// Why the kernel's devices do not decide; empty when they do.
std::string kernelShortfall(const platform::KernelInputFacts& k) {
  if (k.authority) return "";
  if (k.devices == 0) return "no event devices in " + k.folder;
  if (k.readable == 0) return "none of the " + std::to_string(k.devices) + " event devices in " + k.folder + " can be read";
  return "the " + std::to_string(k.readable) + " event devices read in " + k.folder +
         " include no physical keyboard and pointing device";
}

std::string kernelCounts(const platform::KernelInputFacts& k) {
  const int unknown = k.readable - k.physical - k.software;
  return "kernel devices: " + std::to_string(k.readable) + " of " + std::to_string(k.devices) + " event devices in " +
         k.folder + " read (" + std::to_string(k.physical) + " physical, " + std::to_string(k.software) +
         " software" + (unknown > 0 ? ", " + std::to_string(unknown) + " that sysfs does not place" : std::string()) +
         ")";
}

}  // namespace

std::vector<std::string> windowManagerHints() {
  std::vector<std::string> hints = kNeededHints;
  for (const auto& hint : kHelpfulHints) hints.push_back(hint.first);
  return hints;
}

DoctorCheck session(const platform::SessionFacts& s, const platform::DisplayFacts& d) {
  DoctorCheck c{"session", "session", CheckStatus::Ok, "", ""};
  if (s.type == "wayland") {
    c.detail = "Wayland (WAYLAND_DISPLAY " + shown(s.waylandDisplay) + ")";
    return c;
  }
  const std::string wayland = s.waylandDisplay.empty()
                                  ? std::string("WAYLAND_DISPLAY is not set")
                                  : "no compositor answers at WAYLAND_DISPLAY " + shown(s.waylandDisplay);
  if (d.reachable) {
    c.detail = "X11 (DISPLAY " + shown(d.name) + ")";
    if (!s.waylandDisplay.empty()) {
      c.status = CheckStatus::Note;
      c.detail += "; " + wayland + ", so the overlay runs on X alone and sees only the input of X's own clients";
      c.fix = "in a Wayland session, run it with the session's WAYLAND_DISPLAY and XDG_RUNTIME_DIR (the "
              "compositor's socket is $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY); in an X11 session, unset WAYLAND_DISPLAY";
    }
    return c;
  }
  c.status = CheckStatus::Fail;
  c.detail = "none: " + wayland + " and " + xDisplayState(d) + ", so the overlay exits at once and snapshot finds "
             "nothing";
  c.fix = "run it inside the person's session, with WAYLAND_DISPLAY and XDG_RUNTIME_DIR, or DISPLAY (and "
          "XAUTHORITY), as the session sets them";
  return c;
}

DoctorCheck x11Display(const platform::DisplayFacts& d) {
  DoctorCheck c{"display", "display", CheckStatus::Ok, "", ""};
  if (d.reachable) {
    c.detail = xDisplayState(d);
  } else {
    c.status = CheckStatus::Fail;
    c.detail = d.name.empty() ? "no X display: DISPLAY is not set"
                              : xDisplayState(d) + " (no server there, or no permission)";
    c.fix = kDisplayFix;
  }
  return c;
}

DoctorCheck inputExtensions(const platform::DisplayFacts& d, bool record) {
  DoctorCheck c{"input_extensions", "input extensions", CheckStatus::Ok, "", ""};
  if (!d.reachable) return skipped(c.name, c.title);
  if (d.xinput22 && d.xtest) {
    c.detail = record ? "XInput2 2.2, XTEST and RECORD present: the process behind each XTEST input is known"
                        : "XInput2 2.2 and XTEST present; no RECORD, so XTEST input is told by its device alone "
                          "(XTEST aimed at a real device passes for that device)";
    return c;
  }
  std::vector<std::string> missing;
  if (!d.xinput22) {
    missing.push_back("XInput2 2.2 is missing: the overlay sees only the idle time, not each input event, and its "
                      "buttons take no clicks");
  }
  if (!d.xtest) {
    missing.push_back("XTEST is missing: restore cannot close the target's open menu and software input devices are "
                      "not recognised");
  }
  c.status = CheckStatus::Fail;
  c.detail = joined(missing, "; ");
  c.fix = "use an X server with XInput 2.2 or later and XTEST (Xorg, Xwayland and Xvfb have both)";
  return c;
}

DoctorCheck windowManager(const platform::DisplayFacts& d) {
  DoctorCheck c{"window_manager", "window manager", CheckStatus::Ok, "", ""};
  if (!d.reachable) return skipped(c.name, c.title);
  if (!d.windowManager) {
    c.status = CheckStatus::Fail;
    c.detail = "none announces itself (no _NET_SUPPORTING_WM_CHECK): no application is known to be in front";
    c.fix = "run a window manager that keeps the EWMH hints (openbox, xfwm4, mutter, kwin, ...)";
    return c;
  }
  const std::string who = d.windowManagerName.empty() ? "an unnamed window manager" : shown(d.windowManagerName);
  if (d.overlayStaysOnTop == false) {
    c.status = CheckStatus::Fail;
    c.detail = who + " stacks its windows back over the overlay's: the person would not see the overlay, which "
                     "therefore writes no readiness line";
    c.fix = "use a window manager that leaves override-redirect windows where they are stacked (openbox, icewm, "
            "fluxbox, i3, xfwm4, ...)";
    return c;
  }
  std::vector<std::string> neededMissing;
  for (const auto& hint : kNeededHints) {
    if (!has(d.supported, hint)) neededMissing.push_back(hint);
  }
  std::vector<std::string> helpfulMissing;
  for (const auto& [hint, cost] : kHelpfulHints) {
    if (!has(d.supported, hint)) helpfulMissing.push_back(hint + " (" + cost + ")");
  }
  if (!neededMissing.empty()) {
    c.status = CheckStatus::Fail;
    c.detail = who + " does not keep " + joined(neededMissing, ", ") + ": no application is known to be in front";
    c.fix = "use a window manager that keeps the EWMH hints (openbox, xfwm4, mutter, kwin, ...)";
  } else if (!helpfulMissing.empty()) {
    c.status = CheckStatus::Note;
    c.detail = who + " does not keep " + joined(helpfulMissing, ", ");
  } else {
    c.detail = who + ", keeping every EWMH hint used";
  }
  return c;
}

DoctorCheck x11Compositor(const platform::DisplayFacts& d) {
  DoctorCheck c{"compositor", "compositor", CheckStatus::Ok, "", ""};
  if (!d.reachable) return skipped(c.name, c.title);
  if (d.compositor) {
    c.detail = "running: the glow blends with what is behind it";
  } else {
    c.status = CheckStatus::Note;
    c.detail = "none: the glow shows as its colour laid over black, with no translucency";
    c.fix = "for a translucent glow, run a compositing manager (picom, or the desktop's own)";
  }
  return c;
}

DoctorCheck waylandDisplay(const platform::SessionFacts& s) {
  DoctorCheck c{"display", "display", CheckStatus::Ok, "", ""};
  const std::string compositor = "the compositor at " + shown(s.waylandDisplay);
  if (s.outputs.empty()) {
    c.status = CheckStatus::Fail;
    c.detail = compositor + " answers but shows no output: the overlay has no screen and exits at once";
    c.fix = "turn an output on (swaymsg output NAME enable, or the desktop's display settings)";
    return c;
  }
  const platform::OutputFacts& o = s.outputs.front();
  std::vector<std::string> names;
  for (const auto& out : s.outputs) names.push_back(shown(out.name));
  const bool named = !s.wantedOutput.empty() && o.name == s.wantedOutput;
  c.detail = compositor + " answers; the overlay takes output " + shown(o.name) + " (" + std::to_string(o.width) +
             " x " + std::to_string(o.height) + " points at scale " + std::to_string(o.scale) + "), " +
             (named ? "named by WATCHPANE_OUTPUT" : "the first announced") + "; outputs: " + joined(names, ", ");
  if (!s.wantedOutput.empty() && !named) {
    c.status = CheckStatus::Note;
    c.detail += "; WATCHPANE_OUTPUT names " + shown(s.wantedOutput) + ", which is none of them";
    c.fix = "set WATCHPANE_OUTPUT to one of " + joined(names, ", ") + ", or unset it";
  }
  return c;
}

DoctorCheck panels(const platform::SessionFacts& s, const platform::DisplayFacts& d) {
  DoctorCheck c{"panels", "panels", CheckStatus::Ok, "", ""};
  if (s.layerShell) {
    c.detail = "layer-shell surfaces on the overlay layer";
  } else if (d.reachable) {
    c.detail = "no layer shell: X windows on the compatibility X server (DISPLAY " + shown(d.name) +
               "), which the compositor stacks above its own windows";
  } else {
    c.status = CheckStatus::Fail;
    c.detail = "no layer shell and " + xDisplayState(d) + ": the overlay has nowhere to draw and exits at once";
    c.fix = "use a compositor with the layer shell (sway and the other wlroots compositors, KDE Plasma), or run it "
            "with DISPLAY naming the session's X server (Xwayland)";
  }
  return c;
}

DoctorCheck waylandCompositor() {
  return {"compositor", "compositor", CheckStatus::Ok,
          "the Wayland compositor composites: the glow blends with what is behind it", ""};
}

DoctorCheck x11InputProvenance(const platform::KernelInputFacts& k, const platform::DisplayFacts& d) {
  DoctorCheck c{"input_provenance", "input provenance", CheckStatus::Ok, "", ""};
  if (!d.reachable) {
    // No display: only the kernel's devices are left to say anything, and X is no part of it.
    if (k.authority) {
      c.detail = kernelCounts(k) + ", so input from software devices is not taken for the person's";
      return c;
    }
    c.status = CheckStatus::Note;
    c.detail = kernelShortfall(k) + ", and with no display nothing else tells of the person's input";
    if (k.devices > 0) c.fix = readOnlyRuleFix(k.user);
    return c;
  }
  if (k.authority) {
    c.detail = kernelCounts(k) + ", so input from software devices or forged through X is not taken for the person's";
    return c;
  }
  c.status = CheckStatus::Note;
  if (k.devices == 0) {
    c.detail = "X only: " + kernelShortfall(k) +
               " (a virtual or remote display); input made through XTEST is still told from the person's";
    return c;
  }
  c.detail = "X only: " + kernelShortfall(k) + ", so input forged through a real device's name looks like the person's";
  c.fix = readOnlyRuleFix(k.user);
  return c;
}

std::optional<DoctorCheck> remoteDesktop(const platform::DisplayFacts& display, const platform::RemoteDesktopFacts& d) {
  if (!display.reachable || (d.remoteServer.empty() && d.relayClients.empty())) return std::nullopt;
  DoctorCheck c{"remote_desktop", "remote desktop", CheckStatus::Ok, "", ""};
  std::vector<std::string> parts;
  if (!d.remoteServer.empty()) {
    parts.push_back("the display is " + d.remoteServer + ": its viewers' input arrives on its own devices and counts as "
                    "the person's" +
                    (d.record ? std::string(", XTEST aimed at those devices does not")
                              : std::string("; without RECORD, XTEST aimed at those devices passes for a viewer")));
  }
  bool untrusted = false;
  for (const auto& relay : d.relayClients) {
    if (relay.trusted) {
      parts.push_back(relay.name + " (pid " + std::to_string(relay.pid) +
                      ") relays a remote person: its input counts when it runs before the controller starts");
    } else if (relay.otherUser) {
      untrusted = true;
      parts.push_back(relay.name + " (pid " + std::to_string(relay.pid) +
                      ") runs as another user, whose executable cannot be checked: its input counts only when it is "
                      "root's, named in /etc/watchpane/remote-relays and running before the controller");
    } else {
      untrusted = true;
      parts.push_back(relay.name + " (pid " + std::to_string(relay.pid) +
                      ") runs, but its input does not count: it is not the root-owned file its package installed");
    }
  }
  c.detail = joined(parts, "; ");
  if (untrusted) {
    c.status = CheckStatus::Note;
    c.fix = "run the relay from its Debian package before the agent starts, or list its executable in "
            "/etc/watchpane/remote-relays (a root-owned file)";
  }
  return c;
}

DoctorCheck waylandInputProvenance(const platform::KernelInputFacts& k, const std::string& signal) {
  DoctorCheck c{"input_provenance", "input provenance", CheckStatus::Ok, "", ""};
  if (signal == "kernel devices") {
    c.detail = kernelCounts(k) +
               ", so the agent's input (software devices, the compositor's virtual keyboard and pointer) is not taken "
               "for the person's; a remote desktop (wayvnc, GNOME's or KDE's) injects inside the compositor too, so a "
               "person at its viewer is not seen at all and their clicks are refused: use an X session (Xvnc, xrdp)";
    return c;
  }
  const std::string why = k.authority      ? std::string("the kernel's devices are not read")
                          : k.devices == 0 ? "there are no event devices in " + k.folder
                                           : kernelShortfall(k);
  if (signal.empty() || signal == "none") {
    c.status = CheckStatus::Fail;
    c.detail = "nothing tells of the person's input: " + why + " and the compositor offers no idle signal";
    c.fix = k.devices > 0 ? readOnlyRuleFix(k.user)
                          : "use a compositor that offers ext-idle-notify-v1 or the KDE idle protocol";
    return c;
  }
  c.status = CheckStatus::Note;
  c.detail = "the compositor's idle signal (" + shown(signal) + "), since " + why +
             ": input of any source counts, the agent's own included (a remote desktop's viewer's too, not told from "
             "it), an idle inhibitor may hide the person's, and the prompt's buttons refuse every click";
  if (k.devices > 0) c.fix = readOnlyRuleFix(k.user);
  return c;
}

DoctorCheck accessibility(const platform::AccessibilityBusFacts& bus) {
  DoctorCheck c{"accessibility", "accessibility", CheckStatus::Ok, "", ""};
  const std::string bringUp = std::string("run ") + kBringUpAccessibility +
                              " in the session (package at-spi2-core); desktops with accessibility on do the same at "
                              "login";
  if (bus.source == AccessibilityBusSource::NotFound && bus.sessionBus != platform::SessionBusState::Answers) {
    // Without a session bus the accessibility bus cannot be found, let alone started.
    c.status = CheckStatus::Fail;
    c.detail = std::string("no session bus: ") +
               (bus.sessionBus == platform::SessionBusState::Unset
                    ? "DBUS_SESSION_BUS_ADDRESS is not set"
                    : "nothing answers at DBUS_SESSION_BUS_ADDRESS") +
               ", so no accessibility bus can be found: rowpeek says ax_not_trusted and snapshot reads no window titles";
    c.fix = std::string("run it inside the person's desktop session, whose programs have DBUS_SESSION_BUS_ADDRESS "
                        "(systemd sessions: export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus); with "
                        "no session bus at all, give the controller one with its accessibility bus: "
                        "dbus-run-session -- sh -c '") +
            kBringUpAccessibility + " >/dev/null && exec CONTROLLER' (the applications read must run on that bus "
            "too)";
    return c;
  }
  if (bus.source == AccessibilityBusSource::NotFound) {
    c.status = CheckStatus::Fail;
    c.detail = "no accessibility bus is running: rowpeek says ax_not_trusted and snapshot reads no window titles";
    c.fix = "bring up the bus and its registry: " + bringUp;
    return c;
  }
  const bool fromVariable = bus.source == AccessibilityBusSource::EnvironmentVariable;
  const std::string where = fromVariable ? "AT_SPI_BUS_ADDRESS"
                            : bus.source == AccessibilityBusSource::RootWindowProperty
                                ? "the root window's AT_SPI_BUS"
                                : "org.a11y.Bus on the session bus";
  if (!bus.busAnswers) {
    c.status = CheckStatus::Fail;
    c.detail = "the accessibility bus named by " + where +
               " does not answer (nothing there, or not a bus address): rowpeek says ax_not_trusted";
    c.fix = fromVariable ? "unset AT_SPI_BUS_ADDRESS, then bring up the session's bus and its registry: " + bringUp
                         : "bring up a new bus and its registry: " + bringUp;
  } else if (!bus.registryAnswers) {
    c.status = CheckStatus::Fail;
    c.detail = "the accessibility bus named by " + where + " answers, but its registry does not: rowpeek says "
               "ax_not_trusted";
    c.fix = fromVariable ? "start the registry on that bus: run dbus-send --bus=\"$AT_SPI_BUS_ADDRESS\" --print-reply "
                           "--dest=org.a11y.atspi.Registry /org/a11y/atspi/accessible/root "
                           "org.freedesktop.DBus.Peer.Ping in the session (package at-spi2-core)"
                         : "start the registry: " + bringUp;
  } else {
    c.detail = "the bus (from " + where + ") and its registry answer";
  }
  return c;
}

DoctorCheck accessibilitySwitch(const platform::AccessibilityBusFacts& bus) {
  DoctorCheck c{"accessibility_switch", "accessibility switch", CheckStatus::Ok, "", ""};
  if (!bus.registryAnswers) {
    c.status = CheckStatus::Skipped;
    c.detail = "not looked at: no accessibility bus";
  } else if (!bus.statusSwitch) {
    c.status = CheckStatus::Note;
    c.detail = "the session bus does not say whether org.a11y.Status IsEnabled is on: Chromium, Electron and Qt "
               "applications show their trees only while it is";
    c.fix = "run it inside the person's session, with DBUS_SESSION_BUS_ADDRESS set";
  } else if (*bus.statusSwitch) {
    c.detail = "org.a11y.Status IsEnabled is on: Chromium, Electron and Qt applications show their trees";
  } else {
    c.status = CheckStatus::Note;
    // Measured in X11 and Wayland sessions alike: Firefox ESR, like Chromium, joins the bus only
    // when the switch is on as it starts.
    c.detail = "org.a11y.Status IsEnabled is off: GTK 3 and 4 windows can be read; Chromium, Electron and Firefox "
               "ESR (a browser tab of the chat client) and Qt applications cannot, in X11 and Wayland sessions "
               "alike (a browser joins the bus only when the switch is on as it starts)";
    c.fix = "switch it on: " + switchCommand("true") +
            ". It persists: the accessibility bus keeps it in GSettings (org.gnome.desktop.interface "
            "toolkit-accessibility), so every later session of this user starts with it on, until it is undone "
            "with the same command ending variant:boolean:false, or gsettings reset org.gnome.desktop.interface "
            "toolkit-accessibility. For Qt applications alone, start them with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "
            "instead";
  }
  return c;
}

DoctorCheck scaleFactor(double scale, const std::string& from) {
  return {"scale_factor", "scale factor", CheckStatus::Ok,
          number(scale) + (scale == 1 ? " pixel" : " pixels") + " per point" +
              (from.empty() ? std::string() : " (" + from + ")"),
          ""};
}

}  // namespace watchpane::checks
