// rowpeek against the GTK chat fixture on a headless desktop.
#include <gtest/gtest.h>

#include "tests/desktop/focus_desktop_apps.h"

using namespace desktoptest;

class RowpeekDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    apps = std::make_unique<AppDesktop>();
    ASSERT_TRUE(apps->desktop().ok()) << apps->desktop().error();
  }
  std::unique_ptr<AppDesktop> apps;
};

TEST_F(RowpeekDesktop, ListsTheChatListRowsWithCleanTextsAndWindowCoordinates) {
  pid_t chat = apps->startChat(12);
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  auto r = apps->rowpeek();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  auto out = parseLine(r.out);
  ASSERT_TRUE(out.is_object()) << r.out;
  EXPECT_EQ(out["frontmost_bundle"], kChatBundle);
  EXPECT_EQ(out["frontmost_verified"], true);
  EXPECT_EQ(out["pid"], chat);
  EXPECT_GE(out["visited_nodes"].get<int64_t>(), 60);
  EXPECT_LE(out["visited_nodes"].get<int64_t>(), 3000);

  const auto& items = out["items"];
  // Names lose their bidirectional marks and padding.
  for (int i = 0; i < 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Chat %03d", i);
    EXPECT_TRUE(hasText(items, name)) << name;
  }
  EXPECT_TRUE(hasText(items, "Last message 11"));
  // The conversation pane lies right of the column: nothing of it is listed.
  for (const char* right : {"Conversation with Chat 000", "Hello there", "Draft reply"}) {
    EXPECT_FALSE(hasText(items, right)) << right;
  }
  // The menu bar's closed menu lists none of its items.
  EXPECT_TRUE(hasText(items, "Chat")) << r.out;
  for (const char* closed : {"New chat", "Archive", "Mute"}) EXPECT_FALSE(hasText(items, closed)) << closed;
  // Rows are placed relative to the window: the first chat sits at the window's left, under
  // its title bar and menu bar, the next one lower by one row.
  const nlohmann::json* first = nullptr;
  const nlohmann::json* second = nullptr;
  for (const auto& item : items) {
    if (item.value("val", "") == "Chat 000") first = &item;
    if (item.value("val", "") == "Chat 001") second = &item;
  }
  ASSERT_TRUE(first && second);
  EXPECT_EQ((*first)["role"], "AXStaticText");
  EXPECT_GE((*first)["x"].get<int>(), 0);
  EXPECT_LT((*first)["x"].get<int>(), 20);
  EXPECT_GT((*first)["y"].get<int>(), 30);
  EXPECT_LT((*first)["y"].get<int>(), 120);
  EXPECT_GT((*second)["y"].get<int>(), (*first)["y"].get<int>());
  EXPECT_EQ((*second)["x"], (*first)["x"]);
}

// A long list gives the rows the person sees, none scrolled out of sight: a controller clicking
// such a row would press whatever lies there.
TEST_F(RowpeekDesktop, ListsOnlyTheRowsInSightOfALongChatList) {
  apps->startChat(800);
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  auto out = parseLine(apps->rowpeek(60).out);
  ASSERT_TRUE(out.is_object());
  EXPECT_TRUE(hasText(out["items"], "Chat 000")) << out.dump();
  EXPECT_FALSE(hasText(out["items"], "Chat 400"));
  EXPECT_FALSE(hasText(out["items"], "Chat 799"));
  EXPECT_FALSE(out.contains("partial"));
  for (const auto& item : out["items"]) {
    if (item.contains("y")) {
      EXPECT_LT(item["y"].get<int64_t>(), 800) << item.dump();
    }
  }
}

// An application that answers every request, only late (its main loop blocked 80 ms after each
// 20 ms of work, never long enough to count as stopped): the walk ends at its time bound, with
// what it read by then, and says so. The run's time-out is only there so that a fault ends the test.
TEST_F(RowpeekDesktop, ASlowApplicationGivesWhatWasReadInTheWalksTime) {
  pid_t chat = apps->startChat(3000, {"--stall", "80"});
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  auto r = apps->rowpeek(120);
  auto out = parseLine(r.out);
  ASSERT_TRUE(out.is_object()) << r.out;
  EXPECT_EQ(out.value("partial", ""), "time_limit") << r.out;
  EXPECT_TRUE(hasText(out["items"], "WhatsApp")) << r.out;  // the window, read first
  EXPECT_LT(out.value("visited_nodes", 0), 3000) << r.out;
  EXPECT_TRUE(alive(chat));
}

TEST_F(RowpeekDesktop, RefusesWhenAnotherApplicationIsInFront) {
  apps->startChat();
  apps->startNotes();
  ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
  auto r = apps->rowpeek();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"org.example.Notes\",\"rows\":[]}\n");
}
