#include "watchpane/core/overlay_startup.h"

#include "watchpane/core/overlay_loop.h"
#include "watchpane/core/overlay_state.h"
#include "watchpane/core/startup_values.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/display/pointer_view.h"
#include "watchpane/display/prompt.h"
#include "watchpane/input/human_input_monitor.h"

namespace watchpane {

namespace {

bool panelShown(const std::shared_ptr<platform::Panel>& panel, bool testInvisible) {
  return panel && panel->isVisible() && (testInvisible || panel->alphaValue() > 0);
}

// The line the controller waits for, written once, only when the panels are really up.
void reportReadiness(OverlayState& overlay) {
  const display::OverlayPanels& panels = overlay.panels;
  if (!panelShown(panels.glowPanel, overlay.testInvisible) ||
      !panelShown(panels.statusPanel, overlay.testInvisible)) {
    return;
  }
  overlay.platform().output.writeUnbuffered(overlay.testInvisible ? kReadyFixtureLine : kReadyVisibleLine);
}

}  // namespace

std::optional<int> startOverlay(OverlayState& overlay) {
  ProcessState& process = overlay.process;
  platform::Platform& p = process.platform;

  overlay.statePath = process.arguments.at(2);
  overlay.controllerPid = parseControllerPid(process.arguments.at(3));

  p.application.setActivationPolicy(platform::ActivationPolicy::Accessory);

  std::vector<std::shared_ptr<platform::Screen>> screens = p.application.screens();
  if (screens.empty() || !screens.front()) return 0;
  overlay.overlayScreen = screens.front();

  overlay.testInvisible = parseTestInvisible(p.processes.environment("KOVA_OVERLAY_TEST_INVISIBLE"));
  overlay.maxSilenceSec = parseMaxSilenceSec(p.processes.environment("KOVA_OVERLAY_MAX_SILENCE_SEC"));

  display::buildOverlayPanels(overlay);
  display::buildPointerPanel(overlay);

  // Input counts only from the moment the tap is armed.
  process.monitor.monitorStartedAt = p.clock.absoluteTime();
  input::installHumanInputTap(process);

  reportReadiness(overlay);

  overlay.prompt.currentAskId.clear();
  overlay.lastAnsweredAskId.clear();
  overlay.prompt.biometricAsk = false;
  overlay.prompt.promptButtons.clear();
  overlay.prompt.closeButton.reset();
  display::preparePrompt(overlay);
  p.application.finishLaunching();

  overlay.hold = HoldState{};
  overlay.glowPhase = 0;
  return std::nullopt;
}

int runOverlay(ProcessState& process) {
  OverlayState overlay(process);
  if (std::optional<int> status = startOverlay(overlay)) return *status;
  return runOverlayLoop(overlay);
}

}  // namespace watchpane
