// snapshot and restore against real GTK applications on a headless desktop.
#include <chrono>
#include <csignal>

#include <gtest/gtest.h>

#include "tests/desktop/focus_desktop_apps.h"

using namespace desktoptest;

class FocusDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    apps = std::make_unique<AppDesktop>();
    ASSERT_TRUE(apps->desktop().ok()) << apps->desktop().error();
    chatPid = apps->startChat();
    notesPid = apps->startNotes();
    ASSERT_EQ(apps->targetTitle(kChatBundle), "WhatsApp");
  }
  std::unique_ptr<AppDesktop> apps;
  pid_t chatPid = 0;
  pid_t notesPid = 0;
};

TEST_F(FocusDesktop, SnapshotNamesTheFrontApplicationItsMainWindowAndTheTargetsWindow) {
  ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
  auto r = apps->watchpane({"snapshot", kChatBundle});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // WM_CLASS's class is the program name; the bundle comes from the GTK application id.
  EXPECT_EQ(r.out,
            "{\"bundle\":\"org.example.Notes\",\"name\":\"Two_windows_app.py\",\"target_bundle\":"
            "\"net.whatsapp.WhatsApp\",\"target_window_title\":\"WhatsApp\",\"window_title\":\"Notes — Ideas\"}\n");

  // The main window follows the active one, not the application's window order.
  ASSERT_TRUE(apps->activate("Notes — Shopping", kNotesBundle));
  auto again = parseLine(apps->watchpane({"snapshot"}).out);
  EXPECT_EQ(again.value("window_title", ""), "Notes — Shopping");

  // An application in the background reports its topmost window as main.
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  EXPECT_EQ(apps->targetTitle(kNotesBundle), "Notes — Shopping");
}

TEST_F(FocusDesktop, ApplicationNamesInLatin1ComeOutAsUtf8) {
  ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
  // WM_CLASS is Latin-1: 0xFC is u-umlaut.
  for (const char* title : {"Notes — Ideas", "Notes — Shopping"}) {
    auto set = apps->desktop().run({"xdotool", "search", "--name", title, "set_window", "--class", "Notizb\xfc" "cher"});
    ASSERT_EQ(set.status, 0) << set.err;
  }
  auto snapshot = parseLine(apps->watchpane({"snapshot"}).out);
  ASSERT_TRUE(snapshot.is_object());
  EXPECT_EQ(snapshot.value("name", ""), "Notizb\xc3\xbc" "cher");
  EXPECT_EQ(snapshot.value("bundle", ""), kNotesBundle);
}

TEST_F(FocusDesktop, AnApplicationThatDoesNotAnswerCostsOneTimeOut) {
  ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
  ::kill(chatPid, SIGSTOP);
  auto start = std::chrono::steady_clock::now();
  auto r = apps->watchpane({"snapshot", kChatBundle});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::kill(chatPid, SIGCONT);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  auto snapshot = parseLine(r.out);
  EXPECT_EQ(snapshot.value("window_title", ""), "Notes — Ideas");
  // The window manager has its title without asking the application.
  EXPECT_EQ(snapshot.value("target_window_title", "x"), "WhatsApp");
  // The 1.5 s time-out of the application element, not one per request.
  EXPECT_LT(seconds, 6.0);
}

TEST_F(FocusDesktop, RestoreBringsBackTheRecordedApplicationAndPicksTheWindowByTitle) {
  ASSERT_TRUE(apps->activate("Notes — Shopping", kNotesBundle));
  std::string snapshot = apps->watchpane({"snapshot", kChatBundle}).out;
  // The agent drives the chat app; Ideas is now the notes app's top window.
  ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));

  auto r = apps->watchpane({"restore", snapshot});
  EXPECT_EQ(r.status, 0) << r.out;
  auto result = parseLine(r.out);
  ASSERT_TRUE(result.is_object()) << r.out;
  EXPECT_EQ(result.value("restored", false), true);
  EXPECT_EQ(result.value("frontmost", ""), kNotesBundle);
  EXPECT_EQ(result.value("had_error", true), false);
  EXPECT_TRUE(waitFor([&] { return apps->activeTitle() == "Notes — Shopping"; }, 2)) << apps->activeTitle();
  EXPECT_EQ(result.value("window_title", ""), "Notes — Shopping");
}

TEST_F(FocusDesktop, RestoreClosesTheTargetsOpenMenuOnlyWithTheErrorFlag) {
  ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
  std::string snapshot = apps->watchpane({"snapshot", kChatBundle}).out;
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  int closed = apps->visibleWindows(chatPid);

  ::kill(chatPid, SIGUSR1);  // the fixture opens its Chat menu and leaves it open
  ASSERT_TRUE(waitFor([&] { return apps->visibleWindows(chatPid) == closed + 1; }, 5));

  // Without the flag the target is left as it is.
  auto plain = apps->watchpane({"restore", snapshot, "true"});
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(apps->visibleWindows(chatPid), closed + 1);

  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  ::kill(chatPid, SIGUSR1);
  ASSERT_TRUE(waitFor([&] { return apps->visibleWindows(chatPid) == closed + 1; }, 5));
  auto r = apps->watchpane({"restore", snapshot, "1"});
  EXPECT_EQ(r.status, 0) << r.out;
  auto result = parseLine(r.out);
  EXPECT_EQ(result.value("had_error", false), true);
  EXPECT_EQ(result.value("restored", false), true);
  EXPECT_EQ(result.value("frontmost", ""), kNotesBundle);
  EXPECT_TRUE(waitFor([&] { return apps->visibleWindows(chatPid) == closed; }, 2));
}

TEST_F(FocusDesktop, RestoreReportsFailureWhenTheRecordedApplicationHasQuit) {
  ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
  std::string snapshot = apps->watchpane({"snapshot", kChatBundle}).out;
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  ::kill(notesPid, SIGTERM);
  // Gone from the window manager's client list, so no longer a running application.
  ASSERT_TRUE(waitFor([&] { return apps->desktop().run({"wmctrl", "-l"}).out.find("Notes") == std::string::npos; }, 5));

  auto r = apps->watchpane({"restore", snapshot});
  EXPECT_EQ(r.status, 1);
  auto result = parseLine(r.out);
  EXPECT_EQ(result.value("restored", true), false);
  EXPECT_EQ(result.value("frontmost", ""), kChatBundle);
  EXPECT_EQ(result.value("window_title", ""), "WhatsApp");
}

// Two processes of one identifier (as two `gedit --standalone`, several terminals, browser
// profiles): the agent's own process listed first, the person's window in the other.
TEST_F(FocusDesktop, RestoreFindsTheRecordedWindowInWhicheverProcessOfTheIdentifierHasIt) {
  const std::string bundle = "org.example.Shared";
  const pid_t agents = apps->desktop().spawn(
      {kPython, kNotesApp, "--non-unique", "--app-id", bundle, "--titles", "Agent — Log", "Agent — Run"});
  ASSERT_TRUE(waitFor([&] { return apps->activate("Agent — Run", bundle); }, 20));
  const pid_t persons = apps->desktop().spawn(
      {kPython, kNotesApp, "--non-unique", "--app-id", bundle, "--titles", "Person — Draft", "Person — Mail"});
  // Its second window shows last and takes the focus: the first is raised only after that.
  ASSERT_TRUE(waitFor([&] { return apps->desktop().run({"wmctrl", "-l"}).out.find("Person — Mail") != std::string::npos; }, 20));
  ASSERT_TRUE(waitFor([&] { return apps->activate("Person — Draft", bundle); }, 20));
  ASSERT_NE(agents, persons);
  const std::string snapshot = apps->watchpane({"snapshot", kChatBundle}).out;
  ASSERT_EQ(parseLine(snapshot).value("window_title", ""), "Person — Draft") << snapshot;

  // The agent worked in its own process's window.
  ASSERT_TRUE(apps->activate("Agent — Run", bundle));
  auto r = apps->watchpane({"restore", snapshot});
  EXPECT_EQ(r.status, 0) << r.out;
  auto result = parseLine(r.out);
  EXPECT_EQ(result.value("restored", false), true) << r.out;
  EXPECT_EQ(apps->activeTitle(), "Person — Draft");
  EXPECT_EQ(result.value("window_title", ""), "Person — Draft");

  // The person's process is gone: the other process of the identifier is not their window.
  ASSERT_TRUE(apps->activate("Agent — Run", bundle));
  ::kill(persons, SIGTERM);
  ASSERT_TRUE(waitFor([&] { return apps->desktop().run({"wmctrl", "-l"}).out.find("Person") == std::string::npos; }, 5));
  auto lost = apps->watchpane({"restore", snapshot});
  EXPECT_EQ(lost.status, 1) << lost.out;
  EXPECT_EQ(parseLine(lost.out).value("restored", true), false) << lost.out;
}

// An application without an accessibility tree (xterm, or here GTK with its bridge off) still
// has the title the window manager shows.
TEST_F(FocusDesktop, ATitleComesFromTheWindowSystemWhenTheAccessibilityTreeHasNone) {
  const std::string bundle = "org.example.Untreed";
  apps->desktop().spawn({kPython, kNotesApp, "--app-id", bundle, "--titles", "Plain — One", "Plain — Two"},
                        {{"NO_AT_BRIDGE", "1"}});
  ASSERT_TRUE(waitFor([&] { return apps->activate("Plain — Two", bundle); }, 20));
  auto snapshot = parseLine(apps->watchpane({"snapshot", bundle}).out);
  EXPECT_EQ(snapshot.value("bundle", ""), bundle);
  EXPECT_EQ(snapshot.value("window_title", ""), "Plain — Two");
  EXPECT_EQ(snapshot.value("target_window_title", ""), "Plain — Two");
}

TEST(FocusDesktopWithoutAccessibility, SnapshotStillNamesTheApplicationAndStartsNoAccessibilityBus) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  testsupport::DesktopHarness desktop;  // a session bus, but no accessibility bus
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  desktop.spawn({kPython, kNotesApp}, {{"NO_AT_BRIDGE", "1"}});
  std::string out;
  waitFor([&] {
    out = desktop.run({testsupport::binaryPath("watchpane"), "snapshot", kNotesBundle}).out;
    return out.find(kNotesBundle) != std::string::npos && out.find("\"bundle\":\"org.example.Notes\"") != std::string::npos;
  });
  // The titles are the window manager's, which needs no accessibility.
  EXPECT_EQ(out,
            "{\"bundle\":\"org.example.Notes\",\"name\":\"Two_windows_app.py\",\"target_bundle\":"
            "\"org.example.Notes\",\"target_window_title\":\"Notes — Ideas\",\"window_title\":\"Notes — Ideas\"}\n");
  auto rowpeek = desktop.run({testsupport::binaryPath("rowpeek")});
  EXPECT_EQ(rowpeek.out, "{\"error\":\"ax_not_trusted\",\"rows\":[]}\n");
  EXPECT_EQ(rowpeek.err, "");
  // The trust check asked without auto-start: the bus launcher was not started for us.
  auto owner = desktop.run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"});
  EXPECT_NE(owner.out.find("boolean false"), std::string::npos) << owner.out << owner.err;
}
