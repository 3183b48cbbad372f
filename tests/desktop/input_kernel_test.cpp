// The overlay with the kernel's input devices readable (a tree of FIFOs standing for a USB
// mouse, a USB keyboard and a uinput device): they alone say what the person did. Every way
// another program could pass for the person is tried: X's click without a hand behind it, XTEST
// aimed at the physical device, a press from a software device.
#include "tests/desktop/kernel_overlay_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::kFirstButton;
using overlayinput::Overlay;
using overlayinput::OverlayInputTest;
using testsupport::InputTree;
using namespace kernelinput;

TEST_F(KernelInputTest, ThePersonsPressAnswersOnce) {
  auto overlay = startPrompt();
  kernelPressAndClick(kMouse);
  ASSERT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << overlay->errors();
  kernelPressAndClick(kMouse);
  pause(0.5);
  const auto answers = overlay->answers();
  ASSERT_EQ(answers.size(), 1u) << overlay->output();
  EXPECT_EQ(answers[0].value("answer", ""), "yes");
  EXPECT_EQ(answers[0].value("ask", ""), "a1");
}

TEST_F(KernelInputTest, AKernelPressReadJustAfterTheClickBacksIt) {
  auto overlay = startPrompt();
  // X's press reaches the overlay first; the device's press is read 30 ms later.
  ASSERT_TRUE(xdriver::click(desktop().outerDisplay()));
  pause(0.03);
  ASSERT_TRUE(tree.key(kMouse, BTN_LEFT, 1));
  ASSERT_TRUE(tree.key(kMouse, BTN_LEFT, 0));
  EXPECT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << overlay->errors();
}

// Each forged click is refused; the person's click afterwards must then be the only answer.
TEST_F(KernelInputTest, ClicksWithoutAPhysicalPressBehindThemAreRefused) {
  struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"X's click with no kernel press", [&] { ASSERT_TRUE(xdriver::click(desktop().outerDisplay())); }},
      {"XTEST aimed at the physical mouse", [&] { ASSERT_TRUE(xdriver::clickThroughDevice(desktop().display(), kInnerMouse)); }},
      {"XTEST aimed at the physical mouse with the software device pressing",
       [&] {
         ASSERT_TRUE(tree.key(kUinput, BTN_LEFT, 1));
         ASSERT_TRUE(xdriver::clickThroughDevice(desktop().display(), kInnerMouse));
         ASSERT_TRUE(tree.key(kUinput, BTN_LEFT, 0));
       }},
      {"a press from the software device behind X's click", [&] { kernelPressAndClick(kUinput); }},
      {"a physical press half a second before the click",
       [&] {
         ASSERT_TRUE(tree.key(kMouse, BTN_LEFT, 1));
         ASSERT_TRUE(tree.key(kMouse, BTN_LEFT, 0));
         pause(0.5);
         ASSERT_TRUE(xdriver::click(desktop().outerDisplay()));
       }},
  };
  for (const Case& c : cases) {
    auto overlay = startPrompt();
    c.act();
    pause(0.6);
    EXPECT_TRUE(overlay->answers().empty()) << c.name << ": " << overlay->output();
    kernelPressAndClick(kMouse);
    ASSERT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << c.name;
    EXPECT_EQ(overlay->answers().size(), 1u) << c.name;
  }
}

TEST_F(KernelInputTest, OnlyAMoveOfAtLeastTheJitterThresholdPausesNotAModifierAlone) {
  auto overlay = startOnTree({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}});
  ASSERT_TRUE(tree.move(kMouse, 1, 0));
  ASSERT_TRUE(tree.move(kMouse, 0, 1));
  ASSERT_TRUE(tree.move(kUinput, 40, 30));
  ASSERT_TRUE(tree.key(kUinput, KEY_A, 1));
  // A modifier alone, held: no key-down of the person.
  ASSERT_TRUE(tree.key(kKeyboard, KEY_LEFTSHIFT, 1));
  pause(0.6);
  EXPECT_FALSE(paused(*overlay)) << "jitter, a modifier or a software device paused the agent";
  ASSERT_TRUE(tree.key(kKeyboard, KEY_LEFTSHIFT, 0));
  ASSERT_TRUE(tree.move(kMouse, 3, 0));
  EXPECT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 3));
}

// A hand too slow for the tenth-of-a-second window: a steady drift of 10 points a second
// pauses within about a second, a resting hand's back-and-forth never does.
TEST_F(KernelInputTest, ASlowSteadyDriftPausesWhileJitterDoesNot) {
  {
    auto overlay = startOnTree({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}});
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(tree.move(kMouse, i % 2 == 0 ? 1 : -1, 0));
      pause(0.05);
    }
    EXPECT_FALSE(paused(*overlay)) << "a resting hand's jitter paused the agent";
  }
  auto overlay = startOnTree({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}});
  const double from = overlayinput::seconds();
  for (int i = 0; i < 15 && !paused(*overlay); ++i) {
    ASSERT_TRUE(tree.move(kMouse, 1, 0));
    pause(0.1);
  }
  EXPECT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 0.5)) << overlay->stateText();
  EXPECT_LT(overlayinput::seconds() - from, 1.3);
}

TEST_F(KernelInputTest, AHeldKeyKeepsTheHoldUntilItIsReleased) {
  auto overlay = startOnTree({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}});
  ASSERT_TRUE(tree.key(kKeyboard, KEY_DOWN, 1));
  ASSERT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 3));
  // Held for 2.5 s: the kernel repeats it after its delay, and no figure may be written.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  pause(0.25);
  bool counted = false;
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_TRUE(tree.key(kKeyboard, KEY_DOWN, 2));
    pause(0.033);
    const Json s = overlay->state();
    counted = counted || !s.value("countdown_remaining", Json()).is_null() || s.value("state", "") != "paused";
  }
  EXPECT_FALSE(counted) << "the countdown started while the key was held: " << overlay->state().dump();
  ASSERT_TRUE(tree.key(kKeyboard, KEY_DOWN, 0));
  EXPECT_TRUE(Overlay::waitFor([&] { return overlay->state().value("state", "") == "active"; }, 4))
      << "no resume after the release";
}

TEST_F(KernelInputTest, AButtonHeldWithoutAnyRecordKeepsTheHold) {
  auto overlay = startOnTree({{"state", "active"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}});
  ASSERT_TRUE(tree.key(kMouse, BTN_RIGHT, 1));
  ASSERT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 3));
  pause(2.0);
  EXPECT_TRUE(overlay->state().value("countdown_remaining", Json(1)).is_null()) << overlay->state().dump();
  ASSERT_TRUE(tree.key(kMouse, BTN_RIGHT, 0));
  EXPECT_TRUE(Overlay::waitFor([&] { return overlay->state().value("state", "") == "active"; }, 4));
}

TEST_F(KernelInputTest, ADeviceAddedAfterStartCounts) {
  auto overlay = startOnTree({{"state", "active"}});
  tree.addDevice(7, InputTree::Kind::Physical);
  ASSERT_TRUE(tree.connect(7)) << "the new device was not opened";
  pause(0.3);
  EXPECT_FALSE(paused(*overlay));
  ASSERT_TRUE(tree.move(7, 3, 0));
  EXPECT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 3));
}

TEST_F(KernelInputTest, XsOwnInputCountsForNothingWhileTheKernelIsTheAuthority) {
  auto overlay = startOnTree({{"state", "active"}});
  // Through the nested server's devices, which X alone takes for hardware.
  hardware({"mousemove_relative", "--", "40", "30"});
  hardware({"key", "a"});
  ASSERT_TRUE(xdriver::clickThroughDevice(desktop().display(), kInnerMouse));
  pause(0.6);
  EXPECT_FALSE(paused(*overlay)) << overlay->state().dump();
}

// Without readable kernel devices, X's devices decide; one whose kernel device is a software
// device (sysfs is readable by everyone) is no person's.
TEST_F(OverlayInputTest, WithoutKernelDevicesAnXDeviceOnASoftwareKernelDeviceIsRefused) {
  InputTree sysfsOnly;
  sysfsOnly.addSysfsOnly(9, InputTree::Kind::Virtual);
  sysfsOnly.addSysfsOnly(4, InputTree::Kind::Physical);
  struct Case {
    const char* node;
    bool answered;
  } cases[] = {{"/dev/input/event9", false}, {"/dev/input/event4", true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(xdriver::setDeviceNode(desktop().display(), kInnerMouse, c.node));
    auto overlay = start({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send?"}}}}, sysfsOnly.root());
    hardwareMoveTo(kFirstButton);
    hardware({"click", "1"});
    if (c.answered) {
      EXPECT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << c.node;
    } else {
      pause(0.6);
      EXPECT_TRUE(overlay->answers().empty()) << c.node << ": " << overlay->output();
    }
  }
  ASSERT_TRUE(xdriver::setDeviceNode(desktop().display(), kInnerMouse, ""));
}

}  // namespace
