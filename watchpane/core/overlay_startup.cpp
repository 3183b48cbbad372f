#include "watchpane/core/overlay_startup.h"

#include "common/trace.h"
#include "watchpane/core/overlay_loop.h"
#include "watchpane/core/overlay_state.h"
#include "watchpane/core/startup_values.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/display/pointer_view.h"
#include "watchpane/display/prompt.h"
#include "watchpane/input/human_input_monitor.h"

namespace watchpane {

namespace {

bool panelShown(const platform::Panel* panel, bool testInvisible) {
  return panel != nullptr && panel->isShown() && (testInvisible || panel->alpha() > 0);
}

// Waits until the input monitor's start-up grace is over, then until the glow and the status
// pill stay on top: a window manager that stacks its frames back over them has had the
// time to do it. The readiness line due then; nothing when they could not be kept on top.
std::optional<std::string_view> settleAndCheck(OverlayState& overlay) {
  platform::Platform& p = overlay.platform();
  display::OverlayPanels& panels = overlay.display.panels;
  const double graceEnds = overlay.process.monitor.monitorStartedAt + input::kStartupGraceSec;
  p.application.runUntilDate(graceEnds);
  for (int attempt = 0;; ++attempt) {
    if (auto line = readinessLine(panels.glowPanel.get(), panels.statusPanel.get(), overlay.display.testInvisible)) {
      return line;
    }
    if (attempt == kSettleAttempts) break;
    common::trace("surface", "the glow or the status pill is not on top: put back and looked at again");
    if (panels.glowPanel) panels.glowPanel->showOnTop();
    if (panels.statusPanel) panels.statusPanel->showOnTop();
    p.application.runUntilDate(p.clock.absoluteTime() + kSettleWait);
  }
  common::trace("surface", "the glow and the status pill could not be kept on top: no readiness line");
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> readinessLine(const platform::Panel* glowPanel,
                                              const platform::Panel* statusPanel, bool testInvisible) {
  if (!panelShown(glowPanel, testInvisible) || !panelShown(statusPanel, testInvisible)) return std::nullopt;
  return testInvisible ? kReadyFixtureLine : kReadyVisibleLine;
}

std::optional<int> startOverlay(OverlayState& overlay) {
  ProcessState& process = overlay.process;
  platform::Platform& p = process.platform;

  if (process.arguments.size() < 4) return 1;  // a usage error, as in the dispatch
  overlay.statePath = process.arguments[2];
  overlay.controllerPid = parseControllerPid(process.arguments[3]);
  // From here on a request to end is answered by the next tick, with status 0.
  p.processes.deferStopRequests();

  p.application.setActivationPolicy(platform::ActivationPolicy::Accessory);

  std::vector<std::shared_ptr<platform::Screen>> screens = p.application.screens();
  if (screens.empty() || !screens.front()) return 0;
  overlay.display.overlayScreen = screens.front();
  // Nothing could ever pause the agent: the overlay does not claim to stand watch, and ends as
  // on a desktop without screens.
  if (!p.input.seesPersonInput()) return 0;

  overlay.display.testInvisible = parseTestInvisible(p.processes.environment("KOVA_OVERLAY_TEST_INVISIBLE"));
  overlay.maxSilenceSec = parseMaxSilenceSec(p.processes.environment("KOVA_OVERLAY_MAX_SILENCE_SEC"));

  display::buildOverlayPanels(overlay.display);
  display::buildPointerPanel(overlay.display);

  // A relay that the controller's side started relays the agent, not a person.
  if (overlay.controllerPid >= 1) p.remoteRelays.setController(overlay.controllerPid);
  // Input counts only from the moment the tap is armed.
  process.monitor.monitorStartedAt = p.clock.absoluteTime();
  input::installHumanInputTap(process);

  // Written once, as one write of the whole line, before any answer line can be; only once the
  // grace is over, so that a touch right after the line is always seen.
  if (std::optional<std::string_view> line = settleAndCheck(overlay)) p.output.writeUnbuffered(*line);

  overlay.display.prompt.currentAskId.clear();
  overlay.lastAnsweredAskId.clear();
  overlay.display.prompt.biometricAsk = false;
  overlay.display.prompt.promptButtons.clear();
  overlay.display.prompt.closeButton.reset();
  overlay.display.prompt.closeBoundDict.reset();
  display::preparePrompt(overlay.display);
  p.application.finishLaunching();

  overlay.hold = HoldState{};
  overlay.silence = SilenceState{};
  overlay.glowPhase = 0;
  return std::nullopt;
}

int runOverlay(ProcessState& process) {
  OverlayState overlay(process);
  if (std::optional<int> status = startOverlay(overlay)) return *status;
  return runOverlayLoop(overlay);
}

}  // namespace watchpane
