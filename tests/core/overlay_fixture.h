#pragma once
// An overlay started on the in-memory desktop, driven tick by tick with its clock.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/fake/fake_desktop.h"
#include "watchpane/core/overlay_loop.h"
#include "watchpane/core/overlay_startup.h"
#include "watchpane/core/overlay_state.h"
#include "watchpane/core/process_state.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/display/pointer_view.h"

namespace coretest {

using common::JsonObject;

class OverlayFixture : public ::testing::Test {
 protected:
  static constexpr const char* kPath = "/home/person/task/state.json";

  platform::fake::FakeDesktop desk;
  std::unique_ptr<watchpane::ProcessState> process;
  std::unique_ptr<watchpane::OverlayState> overlay;

  void SetUp() override { desk.addStandardScreen(); }

  // Starts the overlay with the pid argument given, then lets the input monitor's start-up
  // grace pass so that human input counts.
  void start(const std::string& pid = "0") {
    overlay.reset();
    process = std::make_unique<watchpane::ProcessState>(
        desk.platform(), std::vector<std::string>{"watchpane", "overlay", kPath, pid});
    overlay = std::make_unique<watchpane::OverlayState>(*process);
    ASSERT_EQ(watchpane::startOverlay(*overlay), std::nullopt);
    desk.clock.advance(1.0);
  }

  void putState(const JsonObject& state, std::optional<double> modifiedWall = std::nullopt) {
    desk.files.put(kPath, common::writeJson(state, common::KeyOrder::AsStored), modifiedWall);
  }
  JsonObject fileState() const {
    std::optional<std::string> bytes = desk.files.contents(kPath);
    if (!bytes) return common::emptyObject();
    return common::parseJsonObject(*bytes).value_or(common::emptyObject());
  }

  // The person touches the machine now.
  void touch() { process->monitor.lastHumanInputAt = desk.clock.absoluteTime(); }

  // One tick and its wait; the exit status when the run ended.
  std::optional<int> tick() {
    watchpane::TickResult result = watchpane::runTick(*overlay);
    lastWait = result.wait;
    if (result.exitStatus) return result.exitStatus;
    return watchpane::waitAfterTick(*overlay, result.wait);
  }

  std::string holdBadge() const { return overlay->display.panels.holdBadge->stringValue(); }
  std::string holdLabel() const { return overlay->display.panels.holdLabel->stringValue(); }
  bool holdPillShown() const { return overlay->display.panels.holdPanel->isShown(); }

  watchpane::TickWait lastWait = watchpane::TickWait::RunLoop;
};

}  // namespace coretest
