#include <gtest/gtest.h>

#include "common/json.h"

#include "tests/focus/focus_desktop.h"
#include "watchpane/focus/focus_modes.h"

namespace focustest {
namespace {

class Snapshot : public ::testing::Test {
 protected:
  FocusDesktop d;

  int snapshot(const std::string& target = {}) { return watchpane::runSnapshot(d.platform(), target); }
  const std::string& printed() { return d.desktop.output.printed; }
};

TEST_F(Snapshot, EmptyDesktopGivesEmptyStringsAndEchoesTheTarget) {
  EXPECT_EQ(snapshot("x.y"), 0);
  EXPECT_EQ(printed(), "{\"bundle\":\"\",\"name\":\"\",\"target_bundle\":\"x.y\",\"target_window_title\":\"\","
                       "\"window_title\":\"\"}\n");
  EXPECT_EQ(d.ax().availabilityChecks, 0);  // no process to ask about
}

TEST_F(Snapshot, RecordsTheFrontmostApplicationAndTheTarget) {
  auto mail = d.runApp(20, "com.example.Mail", "Mail");
  d.runApp(30, "com.example.Browser", "Browser");
  d.desktop.workspace.frontmost = mail;
  d.setFront(20, d.addWindow(20, "Inbox / Work"));
  d.addWindow(30, "Caf\xC3\xA9 \xE2\x80\x94 \"Menu\"");

  EXPECT_EQ(snapshot("com.example.Browser"), 0);
  EXPECT_EQ(printed(),
            "{\"bundle\":\"com.example.Mail\",\"name\":\"Mail\",\"target_bundle\":\"com.example.Browser\","
            "\"target_window_title\":\"Caf\xC3\xA9 \xE2\x80\x94 \\\"Menu\\\"\",\"window_title\":\"Inbox \\/ Work\"}\n");
  EXPECT_EQ(d.writeCount(), 0);
  EXPECT_TRUE(d.desktop.workspace.activations.empty());
  EXPECT_TRUE(d.desktop.input.posted.empty());
}

// Asked for the chat application by its identifier, a Linux client of it in front is it; any
// other application in front is not.
TEST_F(Snapshot, TheChatApplicationsIdentifierFindsItsLinuxClientInFront) {
  struct Case {
    const char* name;
    const char* bundle;
    const char* instance;
    std::string targetTitle;
  };
  const Case cases[] = {
      {"a wrapper", "com.github.xeco23.WasIstLos", nullptr, "WhatsApp"},
      {"an installed web app on X", "Chromium", "crx_hnpfjngllnobngcgfapefoaidbinmjnm", "WhatsApp"},
      {"a browser", "Chromium", "chromium", ""},
      {"another application", "com.example.Mail", nullptr, ""},
  };
  for (const auto& c : cases) {
    FocusDesktop fresh;
    auto front = fresh.runApp(20, c.bundle, "Client");
    fresh.desktop.workspace.frontmost = front;
    if (c.instance != nullptr) fresh.desktop.workspace.frontInstance = c.instance;
    fresh.setFront(20, fresh.addWindow(20, "WhatsApp"));
    EXPECT_EQ(watchpane::runSnapshot(fresh.platform(), "net.whatsapp.WhatsApp"), 0);
    auto parsed = common::parseJsonObject(fresh.desktop.output.printed);
    ASSERT_TRUE(parsed.has_value()) << c.name;
    EXPECT_EQ(common::stringMember(*parsed, "target_window_title"), c.targetTitle) << c.name;
  }
}

TEST_F(Snapshot, NoTargetMakesNoLookup) {
  auto mail = d.runApp(20, "com.example.Mail", "Mail");
  d.desktop.workspace.frontmost = mail;
  d.addWindow(20, "Inbox");

  EXPECT_EQ(snapshot(""), 0);
  EXPECT_EQ(printed(), "{\"bundle\":\"com.example.Mail\",\"name\":\"Mail\",\"target_bundle\":\"\","
                       "\"target_window_title\":\"\",\"window_title\":\"Inbox\"}\n");
  EXPECT_EQ(d.callCount("application"), 1);
}

TEST_F(Snapshot, TargetNotRunningKeepsItsIdentifier) {
  d.runApp(20, "com.example.Mail", "Mail");
  d.addWindow(20, "Inbox");
  EXPECT_EQ(snapshot("com.example.Absent"), 0);
  EXPECT_EQ(printed(), "{\"bundle\":\"\",\"name\":\"\",\"target_bundle\":\"com.example.Absent\","
                       "\"target_window_title\":\"\",\"window_title\":\"\"}\n");
}

TEST_F(Snapshot, TargetInFrontIsReadTwice) {
  auto mail = d.runApp(20, "com.example.Mail", "Mail");
  d.desktop.workspace.frontmost = mail;
  d.addWindow(20, "Inbox");

  EXPECT_EQ(snapshot("com.example.Mail"), 0);
  EXPECT_EQ(printed(), "{\"bundle\":\"com.example.Mail\",\"name\":\"Mail\",\"target_bundle\":\"com.example.Mail\","
                       "\"target_window_title\":\"Inbox\",\"window_title\":\"Inbox\"}\n");
  EXPECT_EQ(d.callCount("application"), 2);
  EXPECT_EQ(d.desktop.workspace.frontmostQueries, 1);
}

TEST_F(Snapshot, WithoutTrustTheWorkspaceFieldsRemain) {
  auto mail = d.runApp(20, "com.example.Mail", "Mail");
  d.desktop.workspace.frontmost = mail;
  d.addWindow(20, "Inbox");
  d.ax().available = platform::Availability::NoService;

  EXPECT_EQ(snapshot("com.example.Mail"), 0);
  EXPECT_EQ(printed(), "{\"bundle\":\"com.example.Mail\",\"name\":\"Mail\",\"target_bundle\":\"com.example.Mail\","
                       "\"target_window_title\":\"\",\"window_title\":\"\"}\n");
  EXPECT_EQ(d.callCount("application"), 0);
}

TEST_F(Snapshot, FrontmostWithoutIdentifierOrNameGivesEmptyStrings) {
  d.desktop.workspace.frontmost = platform::RunningApplication{50, std::nullopt, std::nullopt};
  d.addWindow(50, "Untitled");
  EXPECT_EQ(snapshot(), 0);
  EXPECT_EQ(printed(), "{\"bundle\":\"\",\"name\":\"\",\"target_bundle\":\"\",\"target_window_title\":\"\","
                       "\"window_title\":\"Untitled\"}\n");
}

}  // namespace
}  // namespace focustest
