// An X server with neither XInput2 (taken away from the overlay by a preloaded library) nor the
// screen saver's idle time (left out of the server): nothing could ever tell of the person's
// input, so the overlay does not claim to stand watch. It ends as on a desktop without screens,
// and doctor names the cause.
#include "tests/desktop/overlay_session.h"

namespace {

using overlaydesktop::Session;

TEST(NoInputSource, TheOverlayEndsWithStatusZeroAndNoReadinessLineAndDoctorSaysWhy) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop({}, {"-extension", "MIT-SCREEN-SAVER"});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  const std::map<std::string, std::string> env = {{"LD_PRELOAD", overlaydesktop::noXInputPreload(desktop)}};

  Session session(desktop, 1440, 900);
  session.writeState({{"state", "active"}, {"step", "Typing"}});
  session.start(env);
  EXPECT_EQ(session.waitExit(10), 0);
  EXPECT_EQ(session.output(), "");
  EXPECT_EQ(session.errors(), "");
  EXPECT_EQ(session.stateText(), R"({"state":"active","step":"Typing"})");

  auto doctor = desktop.run({testsupport::binaryPath("watchpane"), "doctor"}, 20, env);
  EXPECT_EQ(doctor.status, 1);
  EXPECT_NE(doctor.out.find("FAIL  person's input: nothing tells of the person's input: the X server has neither "
                            "XInput2 nor the MIT-SCREEN-SAVER idle time, so the overlay ends at start-up"),
            std::string::npos)
      << doctor.out;
}

}  // namespace
