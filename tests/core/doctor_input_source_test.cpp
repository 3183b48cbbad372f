#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_desktop.h"
#include "watchpane/core/doctor.h"

namespace {

using watchpane::CheckStatus;

TEST(DoctorInputSource, AnXSessionWithoutAnySignalOfThePersonsInputFailsAndSaysTheOverlayEnds) {
  struct Case {
    bool reachable;
    std::string signal;
    bool fails;
  };
  for (const Case& c : {Case{true, "none", true}, Case{true, "", false}, Case{false, "none", false}}) {
    platform::fake::FakeDesktop desk;
    desk.diagnostics.displayFacts.reachable = c.reachable;
    desk.diagnostics.displayFacts.name = ":7";
    desk.diagnostics.sessionFacts.inputSignal = c.signal;
    const watchpane::DoctorReport report = watchpane::checkDesktop(desk.diagnostics);
    auto it = std::find_if(report.checks.begin(), report.checks.end(),
                           [](const auto& check) { return check.name == "person_input"; });
    SCOPED_TRACE(std::string(c.reachable ? "a display" : "no display") + ", signal '" + c.signal + "'");
    ASSERT_EQ(it != report.checks.end(), c.fails);
    if (!c.fails) continue;
    EXPECT_EQ(it->status, CheckStatus::Fail);
    EXPECT_NE(it->detail.find("neither XInput2 nor the MIT-SCREEN-SAVER idle time"), std::string::npos);
    EXPECT_NE(it->detail.find("no readiness line"), std::string::npos);
    EXPECT_EQ(report.inputMode, "none");
    EXPECT_FALSE(watchpane::desktopReady(report.checks));
  }
}

}  // namespace
