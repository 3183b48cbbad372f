#pragma once
// What the remote-desktop tests share: whether the person's hold paused the run, and an overlay
// started on the remote display with, in kernel mode, two idle local devices (a virtual
// machine's) connected once it is up.
#include <chrono>
#include <memory>
#include <thread>

#include "tests/desktop/input_overlay_fixture.h"
#include "tests/support/input_tree.h"

namespace remoteperson {

inline bool pausedByHold(const overlayinput::Overlay& overlay) {
  const overlayinput::Json state = overlay.state();
  return state.is_object() && state.value("state", "") == "paused" && state.value("paused_by", "") == "human_hold";
}

// tree: the idle kernel devices (kernel mode), or none (X mode).
inline std::unique_ptr<overlayinput::Overlay> startOverlay(testsupport::DesktopHarness& desktop,
                                                           const overlayinput::Json& state,
                                                           testsupport::InputTree* tree,
                                                           overlayinput::Launch launch = {}) {
  auto overlay = std::make_unique<overlayinput::Overlay>(desktop, state, tree ? tree->root() : "", std::move(launch));
  EXPECT_TRUE(overlay->waitReady()) << overlay->errors();
  if (tree) {
    for (int d : {0, 1}) EXPECT_TRUE(tree->connect(d));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  return overlay;
}

}  // namespace remoteperson
