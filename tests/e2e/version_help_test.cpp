// --version and --help of both programs, as a person types them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_binary.h"

namespace {

TEST(VersionAndHelp, BothProgramsAnswerOnStandardOutputAndExitZero) {
  for (const std::string program : {"watchpane", "rowpeek"}) {
    // Without a display or bus, so that nothing else could answer in their place.
    const std::map<std::string, std::string> env = {{"-DISPLAY", ""}, {"-AT_SPI_BUS_ADDRESS", ""}};
    auto version = testsupport::runBinary(testsupport::binaryPath(program), {"--version"}, env);
    EXPECT_EQ(version.status, 0) << program;
    EXPECT_EQ(version.out, program + " " + WP_VERSION + "\n");
    EXPECT_EQ(version.err, "") << program;

    auto help = testsupport::runBinary(testsupport::binaryPath(program), {"--help"}, env);
    EXPECT_EQ(help.status, 0) << program;
    EXPECT_EQ(help.out.rfind("Usage: " + program, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("See " + program + "(1)."), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "") << program;
  }
}

TEST(VersionAndHelp, WatchpaneTakesThemOnlyAlone) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version", "x"}, {"--help", "a", "b"}}) {
    auto r = testsupport::runBinary(testsupport::binaryPath("watchpane"), args, {{"-DISPLAY", ""}});
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }
}

}  // namespace
