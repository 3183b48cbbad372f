#include "watchpane/core/doctor.h"

#include <algorithm>

#include "common/json.h"
#include "common/text.h"
#include "watchpane/core/doctor_checks.h"
#include "watchpane/core/doctor_input_source.h"
#include "watchpane/core/doctor_windows.h"

namespace watchpane {

namespace {

const char* statusWord(CheckStatus s) {
  switch (s) {
    case CheckStatus::Ok: return "ok";
    case CheckStatus::Note: return "note";
    case CheckStatus::Fail: return "fail";
    case CheckStatus::Skipped: return "skip";
  }
  return "fail";
}

// The overlay's input side in a Wayland session reports "kernel devices", an idle signal's
// name, or "none".
void setWaylandInput(DoctorReport& r, const std::string& signal) {
  if (signal == "kernel devices") {
    r.inputMode = "kernel";
  } else if (signal.empty() || signal == "none") {
    r.inputMode = "none";
  } else {
    r.inputMode = "idle_signal";
    r.idleSignal = signal;
  }
}

}  // namespace

DoctorReport checkDesktop(platform::Diagnostics& diagnostics) {
  const platform::DisplayFacts display = diagnostics.display(checks::windowManagerHints());
  const platform::SessionFacts session = diagnostics.session();
  const platform::KernelInputFacts kernel = diagnostics.kernelInput();
  const platform::AccessibilityBusFacts bus = diagnostics.accessibilityBus();
  const platform::ScaleFacts xScale = diagnostics.scale();
  const platform::RemoteDesktopFacts remote = diagnostics.remoteDesktop();

  DoctorReport r;
  if (session.type == "wayland") {
    r.session = "wayland";
    r.panels = session.layerShell ? "layer_shell" : display.reachable ? "x11" : "none";
    setWaylandInput(r, session.inputSignal);
    // Layer surfaces are drawn at their output's scale. Without the layer shell (GNOME) the
    // monitor's scale is the compositor's too: it enlarges the compatibility server's windows to it.
    std::string scaleFrom = xScale.inputs;
    r.scale = xScale.scale;
    if (!session.outputs.empty()) {
      r.scale = session.outputs.front().scale;
      scaleFrom = "the scale of output " + common::shownBack(session.outputs.front().name, 40);
      if (!session.layerShell) scaleFrom += ", to which the compositor enlarges the X panels";
    }
    r.checks = {checks::session(session, display),
                checks::waylandDisplay(session),
                checks::panels(session, display),
                checks::waylandInputProvenance(kernel, session.inputSignal),
                checks::waylandCompositor(),
                checks::accessibility(bus),
              checks::accessibilitySwitch(bus),
                checks::scaleFactor(r.scale, scaleFrom),
                waylandWindowsCheck(session, bus)};
    return r;
  }
  r.session = display.reachable ? "x11" : "none";
  r.panels = display.reachable ? "x11" : "none";
  if (!display.reachable) {
    r.inputMode = "none";
  } else if (kernel.authority) {
    r.inputMode = "kernel";
  } else if (display.xinput22) {
    r.inputMode = "x";
  } else {
    r.inputMode = "idle_signal";
    r.idleSignal = "MIT-SCREEN-SAVER";
  }
  r.scale = xScale.scale;
  r.checks = {checks::session(session, display),
              checks::x11Display(display),
              checks::inputExtensions(display, remote.record || !display.reachable),
              checks::x11InputProvenance(kernel, display),
              checks::windowManager(display),
              checks::x11Compositor(display),
              checks::accessibility(bus),
              checks::accessibilitySwitch(bus),
              checks::scaleFactor(xScale.scale, xScale.inputs)};
  if (auto check = checks::remoteDesktop(display, remote)) r.checks.push_back(std::move(*check));
  if (auto none = xNoPersonInputCheck(session, display)) {
    r.inputMode = "none";
    r.idleSignal.clear();
    r.checks.push_back(std::move(*none));
  }
  return r;
}

bool desktopReady(const std::vector<DoctorCheck>& checks) {
  return std::none_of(checks.begin(), checks.end(), [](const DoctorCheck& c) {
    return c.status == CheckStatus::Fail || c.status == CheckStatus::Skipped;
  });
}

std::string doctorText(const DoctorReport& report) {
  std::string out;
  for (const auto& c : report.checks) {
    std::string word = c.status == CheckStatus::Fail ? "FAIL" : statusWord(c.status);
    word.resize(6, ' ');
    out += word + c.title + ": " + c.detail + ".";
    if (!c.fix.empty()) out += " Fix: " + c.fix + ".";
    out += "\n";
  }
  return out;
}

std::string doctorJson(const DoctorReport& report) {
  common::JsonValue list = common::JsonValue::array();
  for (const auto& c : report.checks) {
    common::JsonObject item = common::emptyObject();
    item["name"] = c.name;
    item["status"] = statusWord(c.status);
    item["detail"] = c.detail;
    if (!c.fix.empty()) item["fix"] = c.fix;
    list.push_back(std::move(item));
  }
  common::JsonObject out = common::emptyObject();
  out["schema_version"] = kDoctorSchemaVersion;
  out["session"] = report.session;
  out["panels"] = report.panels;
  out["input_mode"] = report.inputMode;
  if (report.inputMode == "idle_signal") out["idle_signal"] = report.idleSignal;
  out["scale"] = report.scale;
  out["checks"] = std::move(list);
  out["ready"] = desktopReady(report.checks);
  return common::writeJson(out, common::KeyOrder::Sorted) + "\n";
}

int runDoctor(platform::Platform& platform, const std::vector<std::string>& options) {
  const bool json = options.size() == 1 && options[0] == "--json";
  if (!options.empty() && !json) return 1;
  const DoctorReport report = checkDesktop(platform.diagnostics);
  platform.output.print(json ? doctorJson(report) : doctorText(report));
  return desktopReady(report.checks) ? 0 : 1;
}

}  // namespace watchpane
