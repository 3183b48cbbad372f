#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_binary.h"

namespace {

using Args = std::vector<std::string>;

std::string watchpanePath() { return testsupport::binaryPath("watchpane"); }

class WatchpaneUsageTest : public ::testing::TestWithParam<Args> {};

TEST_P(WatchpaneUsageTest, ExitsOneWithNothingOnEitherStream) {
  testsupport::RunResult r = testsupport::runBinary(watchpanePath(), GetParam());
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchpaneUsageTest,
    ::testing::Values(Args{}, Args{"restore"}, Args{"overlay"}, Args{"overlay", "/tmp/wp-e2e-state.json"},
                      Args{"bogus"}, Args{"bogus", "a", "b"}, Args{"Overlay", "/tmp/wp-e2e-state.json", "1"},
                      Args{"SNAPSHOT", "a", "b"}, Args{"", "a", "b"}));

TEST(WatchpaneOverlay, WithoutAScreenExitsZeroSilently) {
  for (const Args& args : {Args{"overlay", "/tmp/wp-e2e-state.json", "0"},
                           Args{"overlay", "/tmp/wp-e2e-state.json", "abc", "extra"}}) {
    testsupport::RunResult r = testsupport::runBinary(
        watchpanePath(), args, {{"-DISPLAY", ""}, {"-WAYLAND_DISPLAY", ""}, {"KOVA_OVERLAY_TEST_INVISIBLE", "1"}});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
