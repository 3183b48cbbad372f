// watchpane's snapshot and restore modes on a machine without a desktop: no frontmost
// application, no running applications, no accessibility.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_binary.h"

namespace {

const std::map<std::string, std::string> kNoDesktop = {
    {"-DISPLAY", ""},
    {"-WAYLAND_DISPLAY", ""},
    {"AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/at-spi-bus"},
    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/session-bus"},
};

testsupport::RunResult watchpane(const std::vector<std::string>& args) {
  auto result = testsupport::runBinary(testsupport::binaryPath("watchpane"), args, kNoDesktop);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.err, "");
  return result;
}

std::string emptyRestoreResult(bool hadError) {
  return std::string("{\"frontmost\":\"\",\"had_error\":") + (hadError ? "true" : "false") +
         ",\"restored\":false,\"window_title\":\"\"}\n";
}

TEST(FocusSnapshotMode, EchoesTheTargetWithEverythingElseEmpty) {
  struct Case {
    std::vector<std::string> args;
    std::string target;  // as printed
  } cases[] = {
      {{"snapshot", "x.y"}, "x.y"},
      {{"snapshot"}, ""},
      {{"snapshot", ""}, ""},
      {{"snapshot", "x.y", "ignored", "also ignored"}, "x.y"},
      {{"snapshot", "com.example/caf\xC3\xA9 \"q\""}, "com.example\\/caf\xC3\xA9 \\\"q\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(no target)");
    auto result = watchpane(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "{\"bundle\":\"\",\"name\":\"\",\"target_bundle\":\"" + c.target +
                              "\",\"target_window_title\":\"\",\"window_title\":\"\"}\n");
  }
}

TEST(FocusRestoreMode, WithoutTheSnapshotArgumentExitsOneSilently) {
  auto result = watchpane({"restore"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
}

TEST(FocusRestoreMode, NothingNamedPrintsRestoredFalseAndSucceeds) {
  for (const char* json : {"{}", "", "not json", "[\"com.example.Mail\"]", "{\"bundle\":7}",
                           "{\"target_bundle\":\"com.example.Editor\",\"target_window_title\":\"Notes\"}"}) {
    SCOPED_TRACE(json);
    auto result = watchpane({"restore", json});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, emptyRestoreResult(false));
  }
}

TEST(FocusRestoreMode, ApplicationThatDoesNotRunFailsWithTheResultPrinted) {
  // The second record carries a Latin-1 byte: the named application must still count.
  for (const char* json : {"{\"bundle\":\"com.example.Absent\",\"window_title\":\"Inbox\"}",
                           "{\"bundle\":\"com.example.Absent\",\"window_title\":\"Caf\xE9\"}"}) {
    SCOPED_TRACE(json);
    auto result = watchpane({"restore", json});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, emptyRestoreResult(false));
  }
}

TEST(FocusRestoreMode, HadErrorAlwaysEqualsTheFlag) {
  const std::vector<std::optional<std::string>> flags = {std::nullopt, "1", "0", "true", "yes", "2", "", " 1"};
  const std::string snapshot =
      "{\"bundle\":\"com.example.Absent\",\"target_bundle\":\"com.example.Editor\",\"target_window_title\":\"N\"}";
  for (const auto& flag : flags) {
    for (const std::string& json : {std::string("{}"), snapshot}) {
      SCOPED_TRACE(flag.value_or("(none)") + " " + json);
      std::vector<std::string> args = {"restore", json};
      if (flag) {
        args.push_back(*flag);
        args.push_back("ignored");
      }
      auto result = watchpane(args);
      EXPECT_EQ(result.status, json == "{}" ? 0 : 1);
      EXPECT_EQ(result.out, emptyRestoreResult(flag == "1"));
    }
  }
}

}  // namespace
