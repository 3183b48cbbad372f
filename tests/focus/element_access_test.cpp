#include "watchpane/focus/element_access.h"

#include <gtest/gtest.h>

#include "tests/focus/focus_desktop.h"

namespace focustest {
namespace {

using watchpane::focus::appWindows;
using watchpane::focus::copyAttribute;
using watchpane::focus::findRunningApp;
using watchpane::focus::mainWindowTitle;
using watchpane::focus::raiseWindowTitled;
using watchpane::focus::stringAttribute;

class ElementAccess : public ::testing::Test {
 protected:
  FocusDesktop d;
};

// ---- copyAttribute and stringAttribute ------------------------------------------------------

TEST_F(ElementAccess, CopyAttributeTakesAValueOnlyWithSuccess) {
  Element e = d.ax().newElement();
  FakeAccessibility::set(e, "AXTitle", AXText{"Inbox"});
  FakeAccessibility::of(e).attributes["AXValue"] = {platform::AXError::CannotComplete, AXText{"stale"}};
  FakeAccessibility::setError(e, "AXDescription", platform::AXError::NoValue);

  auto title = copyAttribute(d.platform(), e, "AXTitle");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(std::get<AXText>(*title).utf8, "Inbox");
  EXPECT_FALSE(copyAttribute(d.platform(), e, "AXValue").has_value());
  EXPECT_FALSE(copyAttribute(d.platform(), e, "AXDescription").has_value());
  EXPECT_FALSE(copyAttribute(d.platform(), e, "AXHelp").has_value());
}

TEST_F(ElementAccess, StringAttributeReadsTextThenNumbers) {
  struct Case {
    const char* what;
    std::optional<platform::AXValue> value;
    std::string expected;
    int reads;
  } cases[] = {
      {"text", platform::AXValue{AXText{"Mail / Inbox"}}, "Mail / Inbox", 1},
      {"true", platform::AXValue{AXNumber::boolean(true)}, "1", 2},
      {"false", platform::AXValue{AXNumber::boolean(false)}, "0", 2},
      {"integer", platform::AXValue{AXNumber::fromInteger(42)}, "42", 2},
      {"point", platform::AXValue{platform::AXPoint{}}, "", 2},
      {"other", platform::AXValue{platform::AXOther{}}, "", 2},
      {"element list", platform::AXValue{std::vector<Element>{}}, "", 2},
      {"missing", std::nullopt, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FocusDesktop fresh;
    Element e = fresh.ax().newElement();
    if (c.value) FakeAccessibility::set(e, "AXTitle", *c.value);
    EXPECT_EQ(stringAttribute(fresh.platform(), e, "AXTitle"), c.expected);
    EXPECT_EQ(fresh.ax().copyCount("AXTitle"), c.reads);
  }
}

// ---- appWindows -------------------------------------------------------------------------------

TEST_F(ElementAccess, AppWindowsPrefersStandardWindowsAndDropsOnlyApplications) {
  Element app = d.ax().application(40);
  d.addWindow(40, WindowSpec{"Dialog", "AXDialog"});
  d.addWindow(40, WindowSpec{"App", "AXStandardWindow", "AXApplication"});
  Element first = d.addWindow(40, "First");
  Element second = d.addWindow(40, "Second");

  EXPECT_EQ(appWindows(d.platform(), app), (std::vector<Element>{first, second}));
}

TEST_F(ElementAccess, AppWindowsUsesOtherWindowsWhenNoneIsStandard) {
  Element app = d.ax().application(40);
  Element panel = d.addWindow(40, WindowSpec{"Panel", "AXFloatingWindow"});
  d.addWindow(40, WindowSpec{"App", "", "AXApplication"});
  Element noRole = d.addWindow(40, WindowSpec{"No role", "", ""});
  Element dialog = d.addWindow(40, WindowSpec{"Dialog", "AXDialog"});

  EXPECT_EQ(appWindows(d.platform(), app), (std::vector<Element>{panel, noRole, dialog}));
}

TEST_F(ElementAccess, AppWindowsIsEmptyWhenTheListCannotBeRead) {
  Element app = d.ax().application(40);
  EXPECT_TRUE(appWindows(d.platform(), app).empty());
  FakeAccessibility::set(app, "AXWindows", AXText{"not a list"});
  EXPECT_TRUE(appWindows(d.platform(), app).empty());
  FakeAccessibility::of(app).attributes["AXWindows"] = {platform::AXError::CannotComplete,
                                                        std::vector<Element>{d.ax().newElement()}};
  EXPECT_TRUE(appWindows(d.platform(), app).empty());
}

// ---- mainWindowTitle ----------------------------------------------------------------------------

TEST_F(ElementAccess, MainWindowTitleOfNoProcessTouchesNothing) {
  d.addWindow(0, "Zero");
  for (pid_t pid : {0, -1, -400}) {
    EXPECT_EQ(mainWindowTitle(d.platform(), pid), "");
  }
  EXPECT_EQ(d.ax().trustChecks, 0);
  EXPECT_TRUE(d.ax().calls.empty());
}

TEST_F(ElementAccess, MainWindowTitleWithoutTrustMakesNoElement) {
  d.addWindow(40, "Inbox");
  d.ax().trusted = false;
  EXPECT_EQ(mainWindowTitle(d.platform(), 40), "");
  EXPECT_EQ(d.ax().trustChecks, 1);
  EXPECT_TRUE(d.ax().calls.empty());
}

TEST_F(ElementAccess, MainWindowTitleChoosesTheMainWindowElseTheFirst) {
  struct Case {
    const char* what;
    std::optional<platform::AXValue> mainOfSecond;
    std::string expected;
  } cases[] = {
      {"boolean true", platform::AXValue{AXNumber::boolean(true)}, "Second"},
      {"text 1", platform::AXValue{AXText{"1"}}, "Second"},
      {"boolean false", platform::AXValue{AXNumber::boolean(false)}, "First"},
      {"text true", platform::AXValue{AXText{"true"}}, "First"},
      {"no main window", std::nullopt, "First"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FocusDesktop fresh;
    fresh.addWindow(40, WindowSpec{"Palette", "AXFloatingWindow"});
    Element first = fresh.addWindow(40, "First");
    Element second = fresh.addWindow(40, "Second");
    FakeAccessibility::set(first, "AXMain", AXNumber::boolean(false));
    if (c.mainOfSecond) FakeAccessibility::set(second, "AXMain", *c.mainOfSecond);
    EXPECT_EQ(mainWindowTitle(fresh.platform(), 40), c.expected);
  }
}

TEST_F(ElementAccess, MainWindowTitleSetsTheTimeOutOnTheApplicationElementOnly) {
  Element window = d.addWindow(40, "Inbox");
  FakeAccessibility::set(window, "AXMain", AXNumber::boolean(true));
  EXPECT_EQ(mainWindowTitle(d.platform(), 40), "Inbox");

  ASSERT_EQ(d.callCount("timeout"), 1);
  EXPECT_EQ(FakeAccessibility::of(d.ax().application(40)).messagingTimeout, 1.5f);
  EXPECT_EQ(FakeAccessibility::of(window).messagingTimeout, 0.0f);
}

TEST_F(ElementAccess, MainWindowTitleOfAnApplicationWithoutWindowsIsEmpty) {
  d.ax().application(40);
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
    fresh.addWindow(40, WindowSpec{"Inbox", "AXDialog"});  // never considered: not standard
    std::vector<Element> windows;
    for (const auto& t : c.titles) windows.push_back(fresh.addWindow(40, t));

    raiseWindowTitled(fresh.platform(), 40, c.wanted);

    for (size_t i = 0; i < windows.size(); ++i) {
      EXPECT_EQ(fresh.writesTo(windows[i]), i == c.raised ? kRaised : std::vector<std::string>{}) << "window " << i;
    }
    EXPECT_EQ(fresh.writeCount(), 3);
  }
}

TEST_F(ElementAccess, RaiseWindowTitledSetsTheTimeOutOnTheApplicationElement) {
  d.addWindow(40, "Inbox");
  raiseWindowTitled(d.platform(), 40, "Inbox");
  EXPECT_EQ(d.callCount("timeout"), 1);
  EXPECT_EQ(FakeAccessibility::of(d.ax().application(40)).messagingTimeout, 1.5f);
}

TEST_F(ElementAccess, RaiseWindowTitledDoesNothingWithoutATarget) {
  d.addWindow(40, "Inbox");
  d.addWindow(0, "Inbox");

  raiseWindowTitled(d.platform(), 40, "");
  raiseWindowTitled(d.platform(), 0, "Inbox");
  raiseWindowTitled(d.platform(), -3, "Inbox");
  EXPECT_EQ(d.ax().trustChecks, 0);
  EXPECT_TRUE(d.ax().calls.empty());

  d.ax().trusted = false;
  raiseWindowTitled(d.platform(), 40, "Inbox");
  EXPECT_EQ(d.ax().trustChecks, 1);
  EXPECT_TRUE(d.ax().calls.empty());
}

TEST_F(ElementAccess, RaiseWindowTitledWithoutWindowsRaisesNothing) {
  d.ax().application(40);
  raiseWindowTitled(d.platform(), 40, "Inbox");
  EXPECT_EQ(d.writeCount(), 0);
}

TEST_F(ElementAccess, RaiseWindowTitledIgnoresFailedRequests) {
  Element window = d.addWindow(40, "Inbox");
  d.ax().setResult = platform::AXError::CannotComplete;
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
