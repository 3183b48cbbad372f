// What an agent on the same X display may do to the person's devices, in X mode: any client may disable, float, relabel or remap the person's
// mouse. Disabling and floating run on the outer server (Xvfb), whose mouse stands for the
// person's there: the nested server does not survive losing its own.
#include "tests/desktop/input_overlay_fixture.h"

namespace {

using overlayinput::Json;
using overlayinput::kFirstButton;
using overlayinput::Overlay;
using overlayinput::OverlayInputTest;

constexpr const char* kMouse = "Xephyr virtual mouse";
constexpr const char* kOuterMouse = "Xvfb mouse";

// A hold that resumes soon: a paused file tells of the last input within a second or so.
const Json kActive = {{"state", "active"}, {"idle_settle_sec", 0}, {"hold_countdown_sec", 0.2}};

bool paused(const Overlay& overlay) {
  const Json state = overlay.state();
  return state.is_object() && state.value("state", "") == "paused" && state.value("paused_by", "") == "human_hold";
}

class TamperTest : public OverlayInputTest {
 protected:
  void inner(std::vector<std::string> args) { on(desktop().display(), std::move(args)); }
  void on(const std::string& display, std::vector<std::string> args) {
    auto r = desktop().run(args, 10, {{"DISPLAY", display}});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  static std::vector<std::string> fixture(const char* device, std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/python3", std::string(WP_SOURCE_DIR) + "/tests/fixtures/device_xtest.py", device});
    return args;
  }
  // XTEST aimed at the person's own mouse, sent by this test's child.
  void throughThePersonsMouse(std::vector<std::string> args) { inner(fixture(kMouse, std::move(args))); }
  std::unique_ptr<Overlay> startOnOuter(const Json& state) {
    auto overlay = std::make_unique<Overlay>(desktop(), state, "",
                                             overlayinput::Launch{.env = {{"DISPLAY", desktop().outerDisplay()}}});
    EXPECT_TRUE(overlay->waitReady()) << "no readiness line";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return overlay;
  }
};

TEST_F(TamperTest, DisablingFloatingOrRelabellingThePersonsMousePauses) {
  struct Case {
    const char* what;
    std::vector<std::string> tamper;
    std::vector<std::string> undo;
  } cases[] = {
      {"disable", {"xinput", "disable", kOuterMouse}, {"xinput", "enable", kOuterMouse}},
      {"float", {"xinput", "float", kOuterMouse}, {"xinput", "reattach", kOuterMouse, "Virtual core pointer"}},
      {"relabel as a software device", fixture(kOuterMouse, {"relabel", "/dev/input/event31"}),
       {"xinput", "delete-prop", kOuterMouse, "Device Node"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto overlay = startOnOuter(kActive);
    ASSERT_FALSE(paused(*overlay));
    on(desktop().outerDisplay(), c.tamper);
    EXPECT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 2)) << overlay->stateText();
    overlay.reset();
    on(desktop().outerDisplay(), c.undo);
  }
}

TEST_F(TamperTest, AfterARelabelThePersonsMovesStillCount) {
  auto overlay = start(kActive);
  inner(fixture(kMouse, {"relabel", "/dev/input/event31"}));
  ASSERT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 2));
  ASSERT_TRUE(Overlay::waitFor([&] { return !paused(*overlay); }, 5)) << "no resume after the tampering";
  hardware({"mousemove_relative", "--", "40", "30"});
  EXPECT_TRUE(Overlay::waitFor([&] { return paused(*overlay); }, 2)) << overlay->stateText();
  inner({"xinput", "delete-prop", kMouse, "Device Node"});
}

TEST_F(TamperTest, ASpareButtonMappedToLeftAndPressedThroughThePersonsMouseAnswersNothing) {
  std::vector<std::string> identity = {"xinput", "set-button-map", kMouse};
  for (int b = 1; b <= 10; ++b) identity.push_back(std::to_string(b));
  std::vector<std::string> spareToLeft = identity;
  spareToLeft.back() = "1";
  auto overlay = start({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}});
  hardwareMoveTo(kFirstButton);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the aim's 0.3 s
  inner(spareToLeft);
  throughThePersonsMouse({"button", "10"});
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_TRUE(overlay->answers().empty()) << overlay->output();
  inner(identity);
  // The person's own click still answers.
  hardware({"click", "1"});
  EXPECT_TRUE(Overlay::waitFor([&] { return !overlay->answers().empty(); }, 3)) << overlay->output();
}

}  // namespace
