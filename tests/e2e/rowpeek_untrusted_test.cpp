// rowpeek on a machine where no display and no accessibility bus can be reached.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_binary.h"

namespace {

// No display to find a bus on, and bus addresses that lead nowhere.
const std::map<std::string, std::string> kNoAccessibility = {
    {"-DISPLAY", ""},
    {"AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/at-spi-bus"},
    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session-bus"},
};

TEST(RowpeekUntrusted, PrintsTheRefusalLineAndSucceeds) {
  const std::vector<std::vector<std::string>> argumentLists = {{}, {"--help", "ignored"}};
  for (const auto& args : argumentLists) {
    auto result = testsupport::runBinary(testsupport::binaryPath("rowpeek"), args, kNoAccessibility);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << args.size();
    // No desktop at all is told apart from a desktop without an accessibility bus.
    EXPECT_EQ(result.out, "{\"error\":\"display_unreachable\",\"rows\":[]}\n") << args.size();
    EXPECT_EQ(result.err, "") << args.size();
  }
}

}  // namespace
