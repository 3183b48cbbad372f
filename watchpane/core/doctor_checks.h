#pragma once
#include <optional>
// The checks of `watchpane doctor`, each judging one part of what the desktop offers.
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "watchpane/core/doctor.h"

namespace watchpane::checks {

// Which session: Wayland, X11, or none at all.
DoctorCheck session(const platform::SessionFacts& s, const platform::DisplayFacts& d);

// X11 (and without any session): the X display, its input extensions, the window manager,
// a compositing manager.
DoctorCheck x11Display(const platform::DisplayFacts& d);
// record: RECORD shows who sent each XTEST input (without it XTEST is told by its device).
DoctorCheck inputExtensions(const platform::DisplayFacts& d, bool record = true);
// The remote desktop seen on X (a VNC or RDP server as the display, relays beside it) and
// whether its input counts; nothing when none is seen.
std::optional<DoctorCheck> remoteDesktop(const platform::DisplayFacts& display, const platform::RemoteDesktopFacts& d);
DoctorCheck windowManager(const platform::DisplayFacts& d);
DoctorCheck x11Compositor(const platform::DisplayFacts& d);
// The EWMH names windowManager() judges.
std::vector<std::string> windowManagerHints();

// Wayland: the compositor and its outputs, where the panels go, that it composites.
DoctorCheck waylandDisplay(const platform::SessionFacts& s);
DoctorCheck panels(const platform::SessionFacts& s, const platform::DisplayFacts& d);
DoctorCheck waylandCompositor();

// What tells the overlay of the person's input: the kernel's devices, else X's devices (X11) or
// the compositor's idle signal (Wayland).
// Without a display (d not reachable) only the kernel's devices are spoken of.
DoctorCheck x11InputProvenance(const platform::KernelInputFacts& k, const platform::DisplayFacts& d);
DoctorCheck waylandInputProvenance(const platform::KernelInputFacts& k, const std::string& signal);

DoctorCheck accessibility(const platform::AccessibilityBusFacts& bus);
// The session's org.a11y.Status IsEnabled switch, which Chromium, Electron and Qt wait for.
DoctorCheck accessibilitySwitch(const platform::AccessibilityBusFacts& bus);
DoctorCheck scaleFactor(double scale, const std::string& from);

}  // namespace watchpane::checks
