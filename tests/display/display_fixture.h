#pragma once
// An overlay built on the in-memory desktop, as the overlay start-up builds it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"
#include "watchpane/core/overlay_state.h"
#include "watchpane/core/process_state.h"
#include "watchpane/display/display_state.h"
#include "watchpane/display/overlay_panels.h"
#include "watchpane/display/pointer_view.h"
#include "watchpane/display/prompt.h"

namespace display_test {

inline void expectColorNear(const platform::Color& actual, const platform::Color& expected) {
  EXPECT_NEAR(actual.red, expected.red, 1e-9);
  EXPECT_NEAR(actual.green, expected.green, 1e-9);
  EXPECT_NEAR(actual.blue, expected.blue, 1e-9);
  EXPECT_NEAR(actual.alpha, expected.alpha, 1e-9);
}

class OverlayFixture : public ::testing::Test {
 protected:
  void SetUp() override { screen = desk.addStandardScreen(); }

  // Builds the panels and the prompt label the way the start-up does.
  void build(bool testInvisible = false) {
    overlay.overlayScreen = screen;
    overlay.testInvisible = testInvisible;
    watchpane::display::buildOverlayPanels(overlay);
    watchpane::display::buildPointerPanel(overlay);
    watchpane::display::preparePrompt(overlay);
  }

  // Sizes the status pill from the screen as it is now, as a tick does.
  platform::Size layoutPill(bool promptShown, bool biometric) {
    return watchpane::display::layoutStatusPill(overlay, promptShown, biometric, screen->frame(),
                                                screen->visibleFrame());
  }

  platform::fake::FakePanel& fakePanel(const std::shared_ptr<platform::Panel>& panel) {
    return static_cast<platform::fake::FakePanel&>(*panel);
  }

  // Log lines of one panel, its index prefix removed.
  std::vector<std::string> panelLog(int index) const {
    const std::string prefix = "panel" + std::to_string(index) + " ";
    std::vector<std::string> out;
    for (const auto& line : desk.application.log) {
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    }
    return out;
  }

  platform::fake::FakeDesktop desk;
  std::shared_ptr<platform::fake::FakeScreen> screen;
  watchpane::ProcessState process{desk.platform(), {"watchpane", "overlay", "/tmp/s.json", "0"}};
  // The overlay as the program holds it: the person's answers reach the answer lines and the
  // state file through the handlers it gives the display.
  watchpane::OverlayState overlayState{process};
  watchpane::display::DisplayState& overlay = overlayState.display;
};

}  // namespace display_test
