#pragma once
// The application object, its screens and panels, and the main run loop.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/geometry.h"
#include "platform/panel.h"
#include "platform/view.h"
#include "platform/workspace.h"

namespace platform {

enum class ActivationPolicy { Regular = 0, Accessory = 1, Prohibited = 2 };

class Screen {
 public:
  virtual ~Screen() = default;
  // Both read anew on every call; desktop coordinates (origin bottom left of the first screen).
  virtual Rect frame() const = 0;
  virtual Rect visibleFrame() const = 0;
};

class Application {
 public:
  virtual ~Application() = default;

  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  virtual void finishLaunching() = 0;
  virtual void yieldActivationToApplication(const RunningApplication& app) = 0;

  // The screen list, first screen first (the one with the menu bar); empty without a display.
  virtual std::vector<std::shared_ptr<Screen>> screens() = 0;

  // An overlay surface on the first screen, hidden and click-through until told otherwise;
  // it lives until the process ends. The name tells it apart in the diagnostics.
  virtual std::shared_ptr<Panel> createPanel(const std::string& name, Rect contentRect) = 0;

  // Runs the main run loop in its default mode until the absolute time given: serves the input
  // tap, timers and drawing; application events (clicks) stay queued.
  virtual void runUntilDate(double absoluteDeadline) = 0;
  // Takes the next application event of any type, waiting until the absolute time given, and
  // removes it from the queue; nothing when none arrives in time. Serves the tap and drawing too.
  virtual std::optional<AppEvent> nextEventUntilDate(double absoluteDeadline) = 0;
  // Normal dispatch of an event (clicks go to the views); the exit status a handler asked for.
  virtual HandlerExit sendEvent(const AppEvent& event) = 0;
};

}  // namespace platform
