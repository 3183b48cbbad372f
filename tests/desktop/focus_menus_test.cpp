// restore's closing of the target's open menu, for each kind of menu a GTK application opens.
#include <csignal>
#include <ostream>

#include <gtest/gtest.h>

#include "tests/desktop/focus_desktop_apps.h"

using namespace desktoptest;

namespace {

struct MenuKind {
  const char* name;       // the fixture's --signal-menu
  const char* firstItem;  // an item of that menu, on screen only while it is open
};

void PrintTo(const MenuKind& kind, std::ostream* os) { *os << kind.name << " menu"; }

// Prints "showing" while a menu item of that name is on screen, as a screen reader sees it.
const char* kItemShowing = R"(
import sys, pyatspi
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != "chat_app.py":
        continue
    item = pyatspi.findDescendant(app, lambda o: o.name == sys.argv[1] and o.getRole() == pyatspi.ROLE_MENU_ITEM)
    if item is not None and item.getState().contains(pyatspi.STATE_SHOWING):
        print("showing")
)";

class FocusMenus : public ::testing::TestWithParam<MenuKind> {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    apps = std::make_unique<AppDesktop>();
    ASSERT_TRUE(apps->desktop().ok()) << apps->desktop().error();
    chatPid = apps->startChat(12, {"--signal-menu", GetParam().name});
    apps->startNotes();
    ASSERT_EQ(apps->targetTitle(kChatBundle), "WhatsApp");
    ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
    snapshot = apps->watchpane({"snapshot", kChatBundle}).out;
    closedWindows = apps->visibleWindows(chatPid);
  }

  bool menuShowing() {
    return apps->desktop().run({kPython, "-c", kItemShowing, GetParam().firstItem}).out == "showing\n";
  }

  // The person's agent works in the chat app and leaves its menu open.
  void openMenu() {
    ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
    ::kill(chatPid, SIGUSR1);
    ASSERT_TRUE(waitFor([&] { return menuShowing(); }, 5)) << GetParam().name << " menu did not open";
    EXPECT_GT(apps->visibleWindows(chatPid), closedWindows);
  }

  std::unique_ptr<AppDesktop> apps;
  pid_t chatPid = 0;
  std::string snapshot;
  int closedWindows = 0;
};

TEST_P(FocusMenus, RestoreWithoutTheErrorFlagLeavesTheMenuOpen) {
  openMenu();
  auto r = apps->watchpane({"restore", snapshot, "true"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(parseLine(r.out).value("had_error", true), false);
  EXPECT_TRUE(menuShowing());
  EXPECT_GT(apps->visibleWindows(chatPid), closedWindows);
}

TEST_P(FocusMenus, RestoreWithTheErrorFlagClosesTheMenu) {
  openMenu();
  auto r = apps->watchpane({"restore", snapshot, "1"});
  EXPECT_EQ(r.status, 0) << r.out;
  auto result = parseLine(r.out);
  ASSERT_TRUE(result.is_object()) << r.out;
  EXPECT_EQ(result.value("had_error", false), true);
  EXPECT_EQ(result.value("restored", false), true);
  EXPECT_EQ(result.value("frontmost", ""), kNotesBundle);
  // The menu's pop-up window is unmapped and its items are off screen.
  EXPECT_TRUE(waitFor([&] { return apps->visibleWindows(chatPid) == closedWindows; }, 2));
  EXPECT_FALSE(menuShowing());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FocusMenus,
                         ::testing::Values(MenuKind{"context", "Pin chat"}, MenuKind{"button", "Contact info"},
                                           MenuKind{"bar", "Archive"}),
                         [](const ::testing::TestParamInfo<MenuKind>& p) { return std::string(p.param.name); });

}  // namespace
