#pragma once
// The overlay with the kernel's input devices readable: a tree of FIFOs standing for a USB
// mouse, a USB keyboard and a uinput device. The person's hand makes both what the kernel reads
// (records written to the mouse's FIFO) and what X sees (input on the outer display, which
// reaches the nested one through its own devices).
#include <atomic>
#include <thread>

#include "tests/desktop/input_overlay_fixture.h"
#include "tests/desktop/x_input_driver.h"
#include "tests/support/input_tree.h"

namespace kernelinput {

using overlayinput::Json;
using overlayinput::Overlay;
using overlayinput::ScreenPoint;
using testsupport::InputTree;

constexpr int kMouse = 0;
constexpr int kKeyboard = 1;
constexpr int kUinput = 2;
// The inner display's own pointer: what the person's hand moves, as X sees it.
const char* const kInnerMouse = "Xephyr virtual mouse";

inline void pause(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

class KernelInputTest : public overlayinput::OverlayInputTest {
 protected:
  void SetUp() override {
    OverlayInputTest::SetUp();
    tree.addDevice(kMouse, InputTree::Kind::Physical);
    tree.addDevice(kKeyboard, InputTree::Kind::Physical);
    tree.addDevice(kUinput, InputTree::Kind::Virtual);
  }

  // Starts the overlay on the tree and waits until it holds every device open.
  std::unique_ptr<Overlay> startOnTree(const Json& state) {
    auto overlay = start(state, tree.root());
    for (int n : {kMouse, kKeyboard, kUinput}) EXPECT_TRUE(tree.connect(n)) << "event" << n << " was not opened";
    return overlay;
  }

  std::unique_ptr<Overlay> startPrompt() {
    auto overlay = startOnTree({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}});
    personMoveTo(overlayinput::kFirstButton);
    return overlay;
  }

  // The person moves the mouse there: the device reports counts all the while X's pointer
  // travels. Through a point beside it: the nested server drops an absolute move to where its
  // device was last (a click through that device after a warp leaves it there).
  void personMoveTo(ScreenPoint p) {
    std::atomic<bool> arrived{false};
    std::thread hand([&] {
      while (!arrived) {
        tree.move(kMouse, 2, 0);
        pause(0.01);
      }
    });
    hardwareMoveTo({p.x + 3, p.y + 1});
    hardwareMoveTo(p);
    pause(0.03);
    arrived = true;
    hand.join();
  }

  // A left press on the kernel device, then X's click as the device's own (through the nested
  // server's devices) at once, as a hand on a mouse makes both.
  void kernelPressAndClick(int device) {
    ASSERT_TRUE(tree.key(device, BTN_LEFT, 1));
    ASSERT_TRUE(xdriver::click(desktop().outerDisplay()));
    ASSERT_TRUE(tree.key(device, BTN_LEFT, 0));
  }

  static bool paused(Overlay& o) { return o.state().value("state", "") == "paused"; }

  InputTree tree;
};

}  // namespace kernelinput
