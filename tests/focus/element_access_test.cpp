#include "watchpane/focus/element_access.h"

#include <gtest/gtest.h>

#include "tests/focus/focus_desktop.h"

namespace focustest {
namespace {

using watchpane::focus::appWindows;
using watchpane::focus::findRunningApp;
using watchpane::focus::mainWindowTitle;
using watchpane::focus::raiseWindowTitled;

class ElementAccess : public ::testing::Test {
 protected:
  FocusDesktop d;
};

// ---- appWindows -------------------------------------------------------------------------------

TEST_F(ElementAccess, AppWindowsPrefersStandardWindowsAndDropsOnlyApplications) {
  Node app = d.ax().applicationNode(40);
  d.addWindow(40, WindowSpec{"Dialog", Role::Dialog});
  d.addWindow(40, WindowSpec{"App", Role::Application});
  Node first = d.addWindow(40, "First");
  Node second = d.addWindow(40, "Second");

  EXPECT_EQ(appWindows(d.platform(), app), (std::vector<Node>{first, second}));
}

TEST_F(ElementAccess, AppWindowsUsesOtherWindowsWhenNoneIsStandard) {
  Node app = d.ax().applicationNode(40);
  Node panel = d.addWindow(40, WindowSpec{"Panel", Role::PopupWindow});
  d.addWindow(40, WindowSpec{"App", Role::Application});
  Node noRole = d.addWindow(40, WindowSpec{"No role", std::nullopt});
  Node dialog = d.addWindow(40, WindowSpec{"Dialog", Role::Dialog});

  EXPECT_EQ(appWindows(d.platform(), app), (std::vector<Node>{panel, noRole, dialog}));
}

TEST_F(ElementAccess, AppWindowsIsEmptyWithoutAnApplication) {
  EXPECT_TRUE(appWindows(d.platform(), d.ax().applicationNode(40)).empty());
  EXPECT_TRUE(appWindows(d.platform(), nullptr).empty());
}

// ---- mainWindowTitle ----------------------------------------------------------------------------

TEST_F(ElementAccess, MainWindowTitleOfNoProcessTouchesNothing) {
  d.addWindow(0, "Zero");
  for (pid_t pid : {0, -1, -400}) {
    EXPECT_EQ(mainWindowTitle(d.platform(), pid), "");
  }
  EXPECT_EQ(d.ax().availabilityChecks, 0);
  EXPECT_TRUE(d.ax().calls.empty());
}

TEST_F(ElementAccess, MainWindowTitleWithoutTheServiceMakesNoNode) {
  d.addWindow(40, "Inbox");
  d.ax().available = platform::Availability::NoService;
  EXPECT_EQ(mainWindowTitle(d.platform(), 40), "");
  EXPECT_EQ(d.ax().availabilityChecks, 1);
  EXPECT_TRUE(d.ax().calls.empty());
}

TEST_F(ElementAccess, MainWindowTitleChoosesTheFrontWindowElseTheFirst) {
  struct Case {
    const char* what;
    int front;  // index of the front window: 0 the palette, 1 First, 2 Second; -1 none
    std::string expected;
  } cases[] = {
      {"the second in front", 2, "Second"},
      {"the first in front", 1, "First"},
      {"a window that is not standard in front", 0, "First"},
      {"no front window", -1, "First"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FocusDesktop fresh;
    std::vector<Node> windows{fresh.addWindow(40, WindowSpec{"Palette", Role::PopupWindow}),
                              fresh.addWindow(40, "First"), fresh.addWindow(40, "Second")};
    if (c.front >= 0) fresh.setFront(40, windows[static_cast<size_t>(c.front)]);
    EXPECT_EQ(mainWindowTitle(fresh.platform(), 40), c.expected);
  }
}

TEST_F(ElementAccess, MainWindowTitleSetsTheTimeOutOnTheApplicationNodeOnly) {
  Node window = d.addWindow(40, "Inbox");
  d.setFront(40, window);
  EXPECT_EQ(mainWindowTitle(d.platform(), 40), "Inbox");

  ASSERT_EQ(d.callCount("timeout"), 1);
  EXPECT_EQ(FakeAccessibility::of(d.ax().applicationNode(40)).answerTimeout, 1.5);
  EXPECT_EQ(FakeAccessibility::of(window).answerTimeout, 0.0);
}

TEST_F(ElementAccess, MainWindowTitleOfAnApplicationWithoutWindowsIsEmpty) {
  d.ax().applicationNode(40);
  EXPECT_EQ(mainWindowTitle(d.platform(), 40), "");
}

// ---- raiseWindowTitled ----------------------------------------------------------------------------

TEST_F(ElementAccess, RaiseWindowTitledChoosesAsTheTwoPassesSay) {
  struct Case {
    const char* what;
    std::vector<std::string> titles;
    std::string wanted;
    size_t raised;
  } cases[] = {
      {"exact beats an earlier containing title", {"Re: Inbox (3)", "Inbox"}, "Inbox", 1},
      {"partial pass tests each window for both", {"Mail - Inbox - Work", "Inbox - Home"}, "Inbox", 0},
      {"prefix", {"Drafts", "Inbox - Home"}, "Inbox", 1},
      {"contained", {"Drafts", "Work Inbox"}, "Inbox", 1},
      {"nothing matches: first window", {"Drafts", "Sent"}, "Inbox", 0},
      {"case matters", {"Drafts", "inbox"}, "Inbox", 0},
      {"no trimming", {"Drafts", "Inbox"}, " Inbox", 0},
      {"canonical equivalence, exact", {"Cafe\xCC\x81 menu", "Caf\xC3\xA9"}, "Cafe\xCC\x81", 1},
      {"canonical equivalence, partial", {"Drafts", "Le Cafe\xCC\x81 Noir"}, "Caf\xC3\xA9", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FocusDesktop fresh;
    fresh.addWindow(40, WindowSpec{"Inbox", Role::Dialog});  // never considered: not standard
    std::vector<Node> windows;
    for (const auto& t : c.titles) windows.push_back(fresh.addWindow(40, t));

    raiseWindowTitled(fresh.platform(), 40, c.wanted);

    for (size_t i = 0; i < windows.size(); ++i) {
      EXPECT_EQ(fresh.writesTo(windows[i]), i == c.raised ? kRaised : std::vector<std::string>{}) << "window " << i;
    }
    EXPECT_EQ(fresh.writeCount(), 1);
    // Each window's title is read once.
    EXPECT_EQ(fresh.callCount("title"), static_cast<int>(windows.size()));
  }
}

TEST_F(ElementAccess, RaiseWindowTitledSetsTheTimeOutOnTheApplicationElement) {
  d.addWindow(40, "Inbox");
  raiseWindowTitled(d.platform(), 40, "Inbox");
  EXPECT_EQ(d.callCount("timeout"), 1);
  EXPECT_EQ(FakeAccessibility::of(d.ax().applicationNode(40)).answerTimeout, 1.5);
}

TEST_F(ElementAccess, RaiseWindowTitledDoesNothingWithoutATarget) {
  d.addWindow(40, "Inbox");
  d.addWindow(0, "Inbox");

  raiseWindowTitled(d.platform(), 40, "");
  raiseWindowTitled(d.platform(), 0, "Inbox");
  raiseWindowTitled(d.platform(), -3, "Inbox");
  EXPECT_EQ(d.ax().availabilityChecks, 0);
  EXPECT_TRUE(d.ax().calls.empty());

  d.ax().available = platform::Availability::NoService;
  raiseWindowTitled(d.platform(), 40, "Inbox");
  EXPECT_EQ(d.ax().availabilityChecks, 1);
  EXPECT_TRUE(d.ax().calls.empty());
}

TEST_F(ElementAccess, RaiseWindowTitledWithoutWindowsRaisesNothing) {
  d.ax().applicationNode(40);
  raiseWindowTitled(d.platform(), 40, "Inbox");
  EXPECT_EQ(d.writeCount(), 0);
}

TEST_F(ElementAccess, RaiseWindowTitledIgnoresFailedRequests) {
  Node window = d.addWindow(40, "Inbox");
  d.ax().actionResult = false;
  raiseWindowTitled(d.platform(), 40, "Inbox");
  EXPECT_EQ(d.writesTo(window), kRaised);
}

// ---- findRunningApp -------------------------------------------------------------------------------

TEST_F(ElementAccess, FindRunningAppSkipsAppsWithoutIdentifierAndTakesTheFirstInstance) {
  d.runApp(10, std::nullopt, "Helper");
  d.runApp(11, "com.example.Other");
  d.runApp(12, "com.example.Mail", "Mail");
  d.runApp(13, "com.example.Mail", "Mail");

  auto found = findRunningApp(d.platform(), "com.example.Mail");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->processIdentifier, 12);
  EXPECT_FALSE(findRunningApp(d.platform(), "com.example.mail").has_value());
  EXPECT_FALSE(findRunningApp(d.platform(), "com.example.Absent").has_value());

  FocusDesktop empty;
  EXPECT_FALSE(findRunningApp(empty.platform(), "com.example.Mail").has_value());
}

}  // namespace
}  // namespace focustest
