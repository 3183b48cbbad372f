#include "watchpane/core/overlay_loop.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "watchpane/core/hold.h"
#include "watchpane/core/overlay_state.h"
#include "watchpane/core/state_file.h"
#include "watchpane/core/timeouts.h"
#include "watchpane/display/display_state.h"
#include "watchpane/display/glow_view.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/display/pointer_view.h"
#include "watchpane/display/prompt.h"
#include "watchpane/display/step_line.h"

namespace watchpane {

TickResult runTick(OverlayState& overlay) {
  platform::Platform& p = overlay.platform();
  display::DisplayState& shown = overlay.display;
  display::OverlayPanels& panels = shown.panels;

  overlay.glowPhase += kGlowPhaseStep;

  // SIGTERM and its like end the run as its other orderly ends do.
  if (p.processes.stopRequested()) return {0};
  // Lines the reader could not take at once go out as it takes them.
  p.output.writePending();

  // The controller is followed as one process from the first tick on: once it has ended, a new
  // process given its id is not it.
  if (overlay.controllerPid >= 1) {
    if (!overlay.controllerWatch) overlay.controllerWatch = p.processes.watchProcess(overlay.controllerPid);
    if (!overlay.controllerWatch->alive()) return {0};
  }

  common::JsonObject stateDict = overlay.stateFile.read(p.files, overlay.statePath, p.clock.absoluteTime());
  const std::string state = common::stringMember(stateDict, "state").value_or("active");
  if (state == "done") return {0};

  const double now = p.clock.wallTime();
  const double nowAbs = p.clock.absoluteTime();
  const bool waiting = common::boolMember(stateDict, "waiting_user").value_or(false);

  if (auto status = autoStopCheck(overlay, stateDict, now)) return {status};
  if (auto status = silenceCheck(overlay, now, waiting)) return {status};

  // Read once; every placement of this tick uses the same reading.
  const platform::Rect screenFrame = shown.overlayScreen ? shown.overlayScreen->frame() : platform::Rect{};
  const platform::Rect visibleFrame = shown.overlayScreen ? shown.overlayScreen->visibleFrame() : platform::Rect{};
  display::fitGlowToScreen(shown, screenFrame);

  common::JsonObject ask = common::emptyObject();
  if (state == "paused") {
    if (const common::JsonObject* member = common::objectMember(stateDict, "ask")) ask = *member;
  }
  const std::string askId = common::stringMember(ask, "id").value_or("");
  if (!askId.empty() && askId != shown.prompt.currentAskId) {
    display::showPrompt(shown, ask, askId);
  } else if (askId.empty() && !shown.prompt.currentAskId.empty()) {
    display::clearPrompt(shown);
  }
  const platform::Size pill =
      display::layoutStatusPill(shown, !askId.empty(), shown.prompt.biometricAsk, screenFrame, visibleFrame);

  holdStep(overlay, stateDict, HoldInputs{now, nowAbs, waiting, askId, visibleFrame});

  const bool pausedDisplay =
      overlay.hold.holding || common::stringMember(stateDict, "state") == "paused";
  const bool closeShown = pausedDisplay && askId.empty();

  display::placeStepLabel(shown, pill.width, closeShown);
  display::updateCloseButton(shown, closeShown, stateDict);

  if (panels.glowView) {
    panels.glowView->phase = overlay.glowPhase;
    panels.glowView->paused = pausedDisplay;
    panels.glowView->setNeedsDisplay(true);
  }
  if (panels.glowPanel) panels.glowPanel->showOnTop();
  if (panels.statusPanel) panels.statusPanel->showOnTop();

  if (pausedDisplay) {
    if (panels.pointerPanel) panels.pointerPanel->hide();
    display::applyStatusLook(shown, true);
    // While a prompt shows, it covers the step line.
    if (askId.empty() && panels.stepLabel) {
      panels.stepLabel->setStringValue(display::composeStepLine(stateDict, true));
    }
  } else {
    display::placePointer(shown, screenFrame);
    display::applyStatusLook(shown, false);
    if (panels.stepLabel) panels.stepLabel->setStringValue(display::composeStepLine(stateDict, false));
  }

  const bool buttonsShown = !askId.empty() && !shown.prompt.biometricAsk;
  return {std::nullopt, (closeShown || buttonsShown) ? TickWait::PumpEvents : TickWait::RunLoop};
}

namespace {

// A slice between the contested bounds, at random.
double contestedSlice(double seed) {
  static std::minstd_rand random(static_cast<std::minstd_rand::result_type>(std::fabs(std::fmod(seed * 1e6, 2147483647.0))));
  std::uniform_real_distribution<double> slice(kContestedHoldSliceMinSec, kContestedHoldSliceMaxSec);
  return slice(random);
}

std::optional<int> waitUntil(platform::Platform& p, TickWait wait, double until) {
  if (wait == TickWait::RunLoop) {
    p.application.runUntilDate(until);
    return std::nullopt;
  }
  while (std::optional<platform::AppEvent> event = p.application.nextEventUntilDate(until)) {
    if (platform::HandlerExit status = p.application.sendEvent(*event)) return status;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> waitAfterTick(OverlayState& overlay, TickWait wait) {
  platform::Platform& p = overlay.platform();
  const double deadline = p.clock.absoluteTime() + kTickInterval;
  if (!overlay.hold.holding) return waitUntil(p, wait, deadline);
  double slice = kHoldWatchSliceSec;
  for (;;) {
    if (std::optional<int> status = waitUntil(p, wait, std::min(deadline, p.clock.absoluteTime() + slice))) {
      return status;
    }
    // A stop asked for meanwhile: nothing more is written, the next tick ends the run.
    if (p.clock.absoluteTime() >= deadline || !overlay.hold.holding || p.processes.stopRequested()) {
      return std::nullopt;
    }
    slice = reassertPause(overlay) ? contestedSlice(p.clock.wallTime()) : kHoldWatchSliceSec;
  }
}

int runOverlayLoop(OverlayState& overlay) {
  for (;;) {
    TickResult tick = runTick(overlay);
    if (tick.exitStatus) return *tick.exitStatus;
    if (std::optional<int> status = waitAfterTick(overlay, tick.wait)) return *status;
  }
}

}  // namespace watchpane
