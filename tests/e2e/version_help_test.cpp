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

// The usage errors that --help names exit 1 in silence, as --help says they do.
TEST(VersionAndHelp, WatchpaneTakesThemOnlyAloneAndSaysSo) {
  const std::map<std::string, std::string> env = {{"-DISPLAY", ""}, {"-WAYLAND_DISPLAY", ""}};
  const std::string help = testsupport::runBinary(testsupport::binaryPath("watchpane"), {"--help"}, env).out;
  EXPECT_NE(help.find("exit status 1 and nothing printed"), std::string::npos) << help;
  EXPECT_NE(help.find("EXIT STATUS in watchpane(1)"), std::string::npos) << help;
  const std::vector<std::vector<std::string>> silent = {
      {"-h"}, {"help"}, {"overlay", "--help"}, {"doctor", "--help"}, {"--version", "x"}, {"--help", "a", "b"}};
  for (const auto& args : silent) {
    std::string line;
    for (const auto& a : args) line += (line.empty() ? "" : " ") + a;
    if (args.size() <= 2 && args[0] != "--version" && args[0] != "--help") {
      EXPECT_NE(help.find(line), std::string::npos) << "--help does not name " << line;
    }
    auto r = testsupport::runBinary(testsupport::binaryPath("watchpane"), args, env);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(r.out, "") << line;
    EXPECT_EQ(r.err, "") << line;
  }
}

}  // namespace
