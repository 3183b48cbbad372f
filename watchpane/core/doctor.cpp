#include "watchpane/core/doctor.h"
#include "watchpane/core/doctor_windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/json.h"
#include "watchpane/core/doctor_input_source.h"

namespace watchpane {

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

DoctorCheck displayCheck(const platform::DisplayFacts& d) {
  DoctorCheck c{"display", "display", CheckStatus::Ok, "", ""};
  if (d.reachable) {
    c.detail = "X display " + d.name + " answers";
  } else {
    c.status = CheckStatus::Fail;
    c.detail = d.name.empty() ? "no X display: DISPLAY is not set"
                              : "X display " + d.name + " does not answer (no server there, or no permission)";
    c.fix = kDisplayFix;
  }
  return c;
}

DoctorCheck skippedCheck(std::string name, std::string title) {
  return {std::move(name), std::move(title), CheckStatus::Skipped, "not looked at: no X display", ""};
}

DoctorCheck inputExtensionsCheck(const platform::DisplayFacts& d) {
  DoctorCheck c{"input_extensions", "input extensions", CheckStatus::Ok, "", ""};
  if (!d.reachable) return skippedCheck(c.name, c.title);
  if (d.xinput22 && d.xtest) {
    c.detail = "XInput2 2.2 and XTEST present";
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

DoctorCheck inputProvenanceCheck(const platform::KernelInputFacts& k) {
  DoctorCheck c{"input_provenance", "input provenance", CheckStatus::Ok, "", ""};
  if (k.authority) {
    const int unknown = k.readable - k.physical - k.software;
    c.detail = "kernel devices: " + std::to_string(k.readable) + " of " + std::to_string(k.devices) +
               " event devices in " + k.folder + " read (" + std::to_string(k.physical) + " physical, " +
               std::to_string(k.software) + " software" +
               (unknown > 0 ? ", " + std::to_string(unknown) + " that sysfs does not place" : std::string()) +
               "), so input from software devices or forged through X is not taken for the person's";
    return c;
  }
  c.status = CheckStatus::Note;
  if (k.devices == 0) {
    c.detail = "X only: no event devices in " + k.folder +
               " (a virtual or remote display); input made through XTEST is still told from the person's";
    return c;
  }
  c.detail = k.readable == 0
                 ? "X only: none of the " + std::to_string(k.devices) + " event devices in " + k.folder +
                       " can be read, so input forged through a real device's name looks like the person's"
                 : "X only: the " + std::to_string(k.readable) + " event devices read in " + k.folder +
                       " include no physical keyboard and pointing device, so input forged through a real "
                       "device's name looks like the person's";
  c.fix = "to let the overlay read the kernel's devices, add the user to the input group (sudo adduser \"$USER\" "
          "input) and log in again; every program the user runs can then read the keyboard";
  return c;
}

DoctorCheck windowManagerCheck(const platform::DisplayFacts& d) {
  DoctorCheck c{"window_manager", "window manager", CheckStatus::Ok, "", ""};
  if (!d.reachable) return skippedCheck(c.name, c.title);
  if (!d.windowManager) {
    c.status = CheckStatus::Fail;
    c.detail = "none announces itself (no _NET_SUPPORTING_WM_CHECK): no application is known to be in front";
    c.fix = "run a window manager that keeps the EWMH hints (openbox, xfwm4, mutter, kwin, ...)";
    return c;
  }
  const std::string who = d.windowManagerName.empty() ? "an unnamed window manager" : d.windowManagerName;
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

DoctorCheck compositorCheck(const platform::DisplayFacts& d) {
  DoctorCheck c{"compositor", "compositor", CheckStatus::Ok, "", ""};
  if (!d.reachable) return skippedCheck(c.name, c.title);
  if (d.compositor) {
    c.detail = "running: the glow blends with what is behind it";
  } else {
    c.status = CheckStatus::Note;
    c.detail = "none: the glow shows as its colour laid over black, with no translucency";
    c.fix = "for a translucent glow, run a compositing manager (picom, or the desktop's own)";
  }
  return c;
}

DoctorCheck accessibilityCheck(const platform::AccessibilityBusFacts& bus) {
  DoctorCheck c{"accessibility", "accessibility", CheckStatus::Ok, "", ""};
  const char* where = bus.source == AccessibilityBusSource::EnvironmentVariable  ? "AT_SPI_BUS_ADDRESS"
                      : bus.source == AccessibilityBusSource::RootWindowProperty ? "the root window's AT_SPI_BUS"
                                                                          : "org.a11y.Bus on the session bus";
  if (bus.source == AccessibilityBusSource::NotFound) {
    c.status = CheckStatus::Fail;
    c.detail = "no accessibility bus is running: rowpeek says ax_not_trusted and snapshot reads no window titles";
    c.fix = "turn accessibility on in the desktop's settings (GNOME: gsettings set org.gnome.desktop.interface "
            "toolkit-accessibility true) and log in again, or start the bus in the session: "
            "/usr/libexec/at-spi-bus-launcher --launch-immediately & (package at-spi2-core)";
  } else if (!bus.registryAnswers) {
    c.status = CheckStatus::Fail;
    c.detail = std::string("an accessibility bus is named by ") + where +
               " but its registry does not answer: rowpeek says ax_not_trusted";
    c.fix = "start the registry in the session: /usr/libexec/at-spi2-registryd & (package at-spi2-core); if the "
            "address is stale, log in again";
  } else {
    c.detail = std::string("the bus (from ") + where + ") and its registry answer";
  }
  return c;
}

DoctorCheck scaleCheck(const platform::ScaleFacts& s) {
  DoctorCheck c{"scale_factor", "scale factor", CheckStatus::Ok, "", ""};
  c.detail = number(s.scale) + (s.scale == 1 ? " pixel" : " pixels") + " per point" +
             (s.inputs.empty() ? std::string() : " (" + s.inputs + ")");
  return c;
}

DoctorCheck sessionCheck(const platform::SessionFacts& s) {
  DoctorCheck c{"session", "session", CheckStatus::Ok, "", ""};
  if (s.type != "wayland") {
    c.detail = "X11";
    return noPersonInput(s) ? noPersonInputCheck(std::move(c), s) : c;
  }
  c.detail = "Wayland (" + s.waylandDisplay + "): " +
             (s.layerShell ? std::string("the panels are layer-shell surfaces on the overlay layer")
                           : std::string("no layer shell, the panels are X windows on the compatibility X server"));
  if (s.inputSignal == "kernel devices") {
    c.detail += "; the person's input comes from the kernel's devices";
  } else if (noPersonInput(s)) {
    return noPersonInputCheck(std::move(c), s);
  } else {
    c.status = CheckStatus::Note;
    c.detail += "; the person's input comes from the compositor's idle signal (" + s.inputSignal +
                "): input of any source counts, an idle inhibitor may hide it, and prompt buttons refuse every click";
    c.fix = "give the user read access to /dev/input/event* (the input group on most systems)";
  }
  return c;
}

const char* statusWord(CheckStatus s) {
  switch (s) {
    case CheckStatus::Ok: return "ok";
    case CheckStatus::Note: return "note";
    case CheckStatus::Fail: return "fail";
    case CheckStatus::Skipped: return "skip";
  }
  return "fail";
}

}  // namespace

std::vector<DoctorCheck> checkDesktop(platform::Diagnostics& diagnostics) {
  std::vector<std::string> hints = kNeededHints;
  for (const auto& hint : kHelpfulHints) hints.push_back(hint.first);
  const platform::DisplayFacts display = diagnostics.display(hints);
  const platform::SessionFacts session = diagnostics.session();
  std::vector<DoctorCheck> checks{
      displayCheck(display),
      inputExtensionsCheck(display),
      inputProvenanceCheck(diagnostics.kernelInput()),
      windowManagerCheck(display),
      compositorCheck(display),
      accessibilityCheck(diagnostics.accessibilityBus()),
      scaleCheck(diagnostics.scale()),
      sessionCheck(session),
  };
  if (session.type == "wayland") checks.push_back(waylandWindowsCheck(session));
  return checks;
}

bool desktopReady(const std::vector<DoctorCheck>& checks) {
  return std::none_of(checks.begin(), checks.end(), [](const DoctorCheck& c) {
    return c.status == CheckStatus::Fail || c.status == CheckStatus::Skipped;
  });
}

std::string doctorText(const std::vector<DoctorCheck>& checks) {
  std::string out;
  for (const auto& c : checks) {
    std::string word = c.status == CheckStatus::Fail ? "FAIL" : statusWord(c.status);
    word.resize(6, ' ');
    out += word + c.title + ": " + c.detail + ".";
    if (!c.fix.empty()) out += " Fix: " + c.fix + ".";
    out += "\n";
  }
  return out;
}

std::string doctorJson(const std::vector<DoctorCheck>& checks) {
  common::JsonValue list = common::JsonValue::array();
  for (const auto& c : checks) {
    common::JsonObject item = common::emptyObject();
    item["name"] = c.name;
    item["status"] = statusWord(c.status);
    item["detail"] = c.detail;
    if (!c.fix.empty()) item["fix"] = c.fix;
    list.push_back(std::move(item));
  }
  common::JsonObject report = common::emptyObject();
  report["checks"] = std::move(list);
  report["ready"] = desktopReady(checks);
  return common::writeJson(report, common::KeyOrder::Sorted) + "\n";
}

int runDoctor(platform::Platform& platform, const std::vector<std::string>& options) {
  const bool json = options.size() == 1 && options[0] == "--json";
  if (!options.empty() && !json) return 1;
  const std::vector<DoctorCheck> checks = checkDesktop(platform.diagnostics);
  platform.output.print(json ? doctorJson(checks) : doctorText(checks));
  return desktopReady(checks) ? 0 : 1;
}

}  // namespace watchpane
