// snapshot, restore and rowpeek against the chat window built with each toolkit (GTK 3, GTK 4,
// Qt 5), a two-window Qt application, windows on another desktop or minimised, and a chat list
// far longer than the walk's limit.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/desktop/focus_desktop_apps.h"

using namespace desktoptest;

namespace {

// The texts of the listed items that are chat-row texts, in the order listed.
std::vector<std::string> rowTexts(const nlohmann::json& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    for (const char* key : {"title", "desc", "val"}) {
      std::string t = item.value(key, "");
      bool name = t.size() > 5 && t.rfind("Chat ", 0) == 0 && std::isdigit(static_cast<unsigned char>(t[5]));
      if (name || t.rfind("Last message ", 0) == 0 ||
          (t.size() == 5 && t[2] == ':' && std::isdigit(static_cast<unsigned char>(t[0])))) {
        out.push_back(t);
      }
    }
  }
  return out;
}

std::vector<std::string> expectedRows(int rows) {
  std::vector<std::string> out;
  for (int i = 0; i < rows; ++i) {
    char name[16];
    char when[8];
    std::snprintf(name, sizeof name, "Chat %03d", i);
    std::snprintf(when, sizeof when, "%02d:%02d", i % 24, i % 60);
    out.insert(out.end(), {name, "Last message " + std::to_string(i), when});
  }
  return out;
}

}  // namespace

class ToolkitDesktop : public ::testing::TestWithParam<Toolkit> {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    if (!toolkitInstalled(GetParam())) GTEST_SKIP() << toolkitName(GetParam()) << " bindings are not installed";
    apps = std::make_unique<AppDesktop>();
    ASSERT_TRUE(apps->desktop().ok()) << apps->desktop().error();
  }
  std::unique_ptr<AppDesktop> apps;
};

TEST_P(ToolkitDesktop, SnapshotRestoreAndRowpeekWorkAndTheApplicationSurvivesThem) {
  pid_t chat = apps->startChatWith(GetParam());
  apps->startNotes();
  ASSERT_EQ(apps->targetTitle(kChatBundle), "WhatsApp");

  // Snapshot with the chat window in front names it.
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  auto snap = apps->watchpane({"snapshot", kNotesBundle});
  EXPECT_EQ(snap.status, 0);
  EXPECT_EQ(snap.err, "");
  auto record = parseLine(snap.out);
  ASSERT_TRUE(record.is_object()) << snap.out;
  EXPECT_EQ(record.value("bundle", ""), kChatBundle);
  EXPECT_EQ(record.value("window_title", ""), "WhatsApp");
  EXPECT_FALSE(record.value("target_window_title", "").empty());

  // rowpeek lists the same cleaned rows as on every toolkit, and nothing of the conversation.
  auto r = apps->rowpeek();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  auto out = parseLine(r.out);
  ASSERT_TRUE(out.is_object()) << r.out;
  EXPECT_EQ(out.value("frontmost_bundle", ""), kChatBundle);
  EXPECT_EQ(out.value("pid", 0), chat);
  EXPECT_EQ(rowTexts(out["items"]), expectedRows(12)) << r.out;
  for (const char* right : {"Conversation with Chat 000", "Hello there", "Draft reply"}) {
    EXPECT_FALSE(hasText(out["items"], right)) << right;
  }

  // Restore brings the chat window back after the agent worked in another application, with
  // the error flag's tidying aimed at that application's window.
  ASSERT_TRUE(apps->activate("Notes — Ideas", kNotesBundle));
  std::string withTarget = snap.out;
  auto back = apps->watchpane({"restore", withTarget, "1"});
  EXPECT_EQ(back.status, 0) << back.out;
  auto result = parseLine(back.out);
  EXPECT_EQ(result.value("restored", false), true) << back.out;
  EXPECT_EQ(result.value("frontmost", ""), kChatBundle);
  EXPECT_EQ(result.value("window_title", ""), "WhatsApp");
  EXPECT_TRUE(waitFor([&] { return apps->activeTitle() == "WhatsApp"; }, 2)) << apps->activeTitle();

  EXPECT_TRUE(alive(chat)) << toolkitName(GetParam()) << " chat application ended";
}

INSTANTIATE_TEST_SUITE_P(Toolkits, ToolkitDesktop, ::testing::Values(Toolkit::Gtk3, Toolkit::Gtk4, Toolkit::Qt5),
                         [](const auto& param) { return std::string(toolkitName(param.param)); });

class QtNotesDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    if (!toolkitInstalled(Toolkit::Qt5)) GTEST_SKIP() << "PyQt5 is not installed";
    apps = std::make_unique<AppDesktop>();
    ASSERT_TRUE(apps->desktop().ok()) << apps->desktop().error();
    notes = apps->startQtNotes();
    apps->startChat();
    ASSERT_FALSE(apps->targetTitle(kQtNotesBundle).empty());
  }
  std::unique_ptr<AppDesktop> apps;
  pid_t notes = 0;
};

TEST_F(QtNotesDesktop, BothKindsOfQtWindowAreWindowsThatSnapshotNamesAndRestoreRaises) {
  // "Notes — Shopping" is a QMainWindow (a frame), "Notes — Ideas" a plain widget (a filler).
  for (const char* title : {"Notes — Shopping", "Notes — Ideas"}) {
    ASSERT_TRUE(apps->activate(title, kQtNotesBundle)) << title;
    std::string snapshot = apps->watchpane({"snapshot"}).out;
    EXPECT_EQ(parseLine(snapshot).value("window_title", ""), title);
    const char* other = std::string(title) == "Notes — Shopping" ? "Notes — Ideas" : "Notes — Shopping";
    ASSERT_TRUE(apps->activate(other, kQtNotesBundle));
    ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
    auto r = apps->watchpane({"restore", snapshot});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(parseLine(r.out).value("restored", false), true) << r.out;
    EXPECT_TRUE(waitFor([&] { return apps->activeTitle() == title; }, 2)) << apps->activeTitle();
  }
  EXPECT_TRUE(alive(notes));
}

TEST(QtMenuDesktop, RestoreWithTheErrorFlagClosesTheOpenMenuOfAQtApplication) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  if (!toolkitInstalled(Toolkit::Qt5)) GTEST_SKIP() << "PyQt5 is not installed";
  AppDesktop apps;
  ASSERT_TRUE(apps.desktop().ok()) << apps.desktop().error();
  pid_t chat = apps.startChatWith(Toolkit::Qt5);
  apps.startNotes();
  ASSERT_TRUE(apps.activate("Notes — Ideas", kNotesBundle));
  std::string snapshot = apps.watchpane({"snapshot", kChatBundle}).out;
  ASSERT_TRUE(apps.activate("WhatsApp", kChatBundle));
  int closed = apps.visibleWindows(chat);
  ::kill(chat, SIGUSR1);  // the fixture opens its Options menu and leaves it open
  ASSERT_TRUE(waitFor([&] { return apps.visibleWindows(chat) > closed; }, 5));

  auto r = apps.watchpane({"restore", snapshot, "1"});
  EXPECT_EQ(r.status, 0) << r.out;
  auto result = parseLine(r.out);
  EXPECT_EQ(result.value("restored", false), true) << r.out;
  EXPECT_EQ(result.value("frontmost", ""), kNotesBundle);
  EXPECT_TRUE(waitFor([&] { return apps.visibleWindows(chat) == closed; }, 2));
  EXPECT_TRUE(alive(chat));
}

// A window that lies on another desktop, or is minimised, is brought back all the same.
class WorkspaceDesktop : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    apps = std::make_unique<AppDesktop>();
    ASSERT_TRUE(apps->desktop().ok()) << apps->desktop().error();
    apps->startChat();
    apps->startNotes();
  }
  std::string currentDesktop() {
    std::string out = apps->desktop().run({"xprop", "-root", "_NET_CURRENT_DESKTOP"}).out;
    auto eq = out.find("= ");
    return eq == std::string::npos ? "" : out.substr(eq + 2, out.find('\n') - eq - 2);
  }
  std::unique_ptr<AppDesktop> apps;
};

TEST_P(WorkspaceDesktop, RestoreBringsBackTheRecordedWindow) {
  const std::string how = GetParam();
  ASSERT_TRUE(apps->activate("Notes — Shopping", kNotesBundle));
  std::string snapshot = apps->watchpane({"snapshot"}).out;
  ASSERT_TRUE(apps->activate("WhatsApp", kChatBundle));
  auto& d = apps->desktop();
  if (how == "other desktop" || how == "other desktop, minimised") {
    for (const char* title : {"Notes — Shopping", "Notes — Ideas"}) ASSERT_EQ(d.run({"wmctrl", "-r", title, "-t", "2"}).status, 0);
  }
  if (how == "minimised" || how == "other desktop, minimised") {
    for (const char* title : {"Notes — Shopping", "Notes — Ideas"}) {
      ASSERT_EQ(d.run({"xdotool", "search", "--name", title, "windowminimize"}).status, 0);
    }
  }
  if (how == "all desktops") {
    // Sticky windows are on every desktop: nothing to switch, whatever desktop is current.
    for (const char* title : {"Notes — Shopping", "Notes — Ideas"}) {
      ASSERT_EQ(d.run({"xdotool", "search", "--name", title, "set_desktop_for_window", "%@", "4294967295"}).status, 0);
    }
    ASSERT_EQ(d.run({"wmctrl", "-s", "1"}).status, 0);
  }
  std::string before = currentDesktop();

  auto r = apps->watchpane({"restore", snapshot});
  EXPECT_EQ(r.status, 0) << r.out;
  auto result = parseLine(r.out);
  EXPECT_EQ(result.value("restored", false), true) << r.out;
  EXPECT_EQ(result.value("window_title", ""), "Notes — Shopping");
  EXPECT_TRUE(waitFor([&] { return apps->activeTitle() == "Notes — Shopping"; }, 2)) << apps->activeTitle();
  if (how.find("other desktop") == 0) {
    EXPECT_EQ(currentDesktop(), "2");
  } else {
    EXPECT_EQ(currentDesktop(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Places, WorkspaceDesktop,
                         ::testing::Values("other desktop", "minimised", "other desktop, minimised", "all desktops"),
                         [](const auto& param) {
                           std::string name;
                           for (const char* c = param.param; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// A list so long that reading all of its children at once would take longer than the time-out:
// the walk reads only what it visits and stops at its limit, with every element counted, and
// says the list is partial. Only the rows in sight are listed.
TEST(LongListDesktop, TenThousandRowsGiveTheFirstThreeThousandElements) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  AppDesktop apps;
  ASSERT_TRUE(apps.desktop().ok()) << apps.desktop().error();
  pid_t chat = apps.startChatWith(Toolkit::Gtk3, 10000);
  ASSERT_TRUE(apps.activate("WhatsApp", kChatBundle));
  auto r = apps.rowpeek(60);
  auto out = parseLine(r.out);
  ASSERT_TRUE(out.is_object()) << r.out;
  EXPECT_EQ(out.value("visited_nodes", 0), 3000);
  EXPECT_EQ(out.value("partial", ""), "element_limit");
  auto rows = rowTexts(out["items"]);
  ASSERT_GE(rows.size(), 9u);  // the rows in sight, three texts each
  EXPECT_LT(rows.size(), 150u);  // not the rows scrolled out of sight
  auto expected = expectedRows(static_cast<int>(rows.size() / 3));
  rows.resize(expected.size());
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(alive(chat));
}

// An application that stops answering in the middle of the walk, stopped (SIGSTOP) or hung (its
// main loop blocked): the reader ends within its fixed wait plus 2 s, and the window it had found
// gives the success line with what was read of it.
TEST(StoppedApplicationDesktop, AWalkEndsSoonAfterTheApplicationStopsAnsweringWithWhatItRead) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  struct Case {
    const char* name;
    int signal;
  } cases[] = {{"stopped", SIGSTOP}, {"hung", SIGUSR2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppDesktop apps;
    ASSERT_TRUE(apps.desktop().ok()) << apps.desktop().error();
    // A list long enough that the walk of its first 3000 elements takes seconds.
    pid_t chat = apps.startChatWith(Toolkit::Gtk3, 10000);
    ASSERT_TRUE(apps.activate("WhatsApp", kChatBundle));
    testsupport::RunResult r;
    double took = 0;
    std::thread reader([&] {
      const auto start = std::chrono::steady_clock::now();
      r = apps.rowpeek(60);
      took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    // Past the reader's fixed wait, inside its walk.
    std::this_thread::sleep_for(std::chrono::milliseconds(650));
    ::kill(chat, c.signal);
    reader.join();
    ::kill(chat, SIGCONT);
    // A whole walk of this list takes longer than that.
    EXPECT_LT(took, 0.32 + 2);
    auto out = parseLine(r.out);
    ASSERT_TRUE(out.is_object()) << r.out;
    EXPECT_EQ(out.value("frontmost_verified", false), true) << r.out;
    EXPECT_EQ(out.value("partial", ""), "application_stopped") << r.out;
    EXPECT_TRUE(out["items"].is_array());
    EXPECT_EQ(r.err, "");
  }
}

// Hidden pages above the list, 70 of them: Qt presents a stacked widget's hidden pages as
// children with stale or empty frames and no "visible" state; GTK 3 keeps a notebook's other
// pages "visible", only not "showing"; GTK 4 says "visible" of all and "showing" of none, and
// gives the hidden ones no size. They are left out with all they hold, the current pages
// ("Chats", "Pinned") are listed, and the walk's budget goes to the list on screen.
TEST(HiddenPagesDesktop, ListsTheVisibleChatsAndNoHiddenWidget) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  struct Case {
    Toolkit toolkit;
    std::string script;
    std::map<std::string, std::string> env;
    std::vector<const char*> shown;
  };
  const Case cases[] = {{Toolkit::Qt5, kQtChatApp, kQtAccessibility, {"Chats"}},
                        {Toolkit::Gtk3, kChatApp, {}, {"Chats", "Pinned"}},
                        {Toolkit::Gtk4, kGtk4ChatApp, {}, {"Chats", "Pinned"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toolkitName(c.toolkit));
    if (!toolkitInstalled(c.toolkit)) continue;
    AppDesktop apps;
    ASSERT_TRUE(apps.desktop().ok()) << apps.desktop().error();
    pid_t chat = apps.desktop().spawn({kPython, c.script, "--hidden-pages", "70"}, c.env);
    ASSERT_TRUE(waitFor([&] { return apps.targetTitle(kChatBundle) == "WhatsApp"; }, 30));
    ASSERT_TRUE(apps.activate("WhatsApp", kChatBundle));
    // The window system names the window before a toolkit with 70 pages has built its tree.
    testsupport::RunResult r;
    waitFor([&] {
      r = apps.rowpeek();
      return r.out.find("whatsapp_window_not_found") == std::string::npos;
    }, 30);
    auto out = parseLine(r.out);
    ASSERT_TRUE(out.is_object()) << r.out;
    // The chats in sight, in order (those scrolled out of sight are not listed).
    auto rows = rowTexts(out["items"]);
    ASSERT_GE(rows.size(), 9u) << r.out;
    auto expected = expectedRows(12);
    expected.resize(std::min(rows.size(), expected.size()));
    EXPECT_EQ(rows, expected) << r.out;
    for (const char* shown : c.shown) EXPECT_TRUE(hasText(out["items"], shown)) << shown << ": " << r.out;
    for (const auto& item : out["items"]) {
      for (const char* key : {"title", "desc", "val"}) {
        std::string t = item.value(key, "");
        for (const char* hidden : {"Mode +n", "Find:", "search ", "nick "}) {
          EXPECT_EQ(t.find(hidden), std::string::npos) << t;
        }
      }
    }
    // Each hidden page holds nine elements or more: none of them is visited.
    EXPECT_LT(out.value("visited_nodes", 0), 200) << r.out;
    EXPECT_TRUE(alive(chat));
  }
}

// A real chat client from Debian with its chat list at the left: HexChat (GTK 2, which joins the
// accessibility bus through GTK_MODULES), its window given a recognised Linux client's identity
// (its X class). The person's visible list of chats is listed, nothing of the conversation or of
// the buttons GTK 2 keeps out of sight (at -2147483648).
TEST(RealChatClientDesktop, HexChatsVisibleChatListAndNothingOfTheConversation) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  if (testsupport::runBinary("/bin/sh", {"-c", "command -v hexchat"}, {}, 10).status != 0) {
    GTEST_SKIP() << "hexchat is not installed";
  }
  AppDesktop apps;
  ASSERT_TRUE(apps.desktop().ok()) << apps.desktop().error();
  const auto config = std::filesystem::temp_directory_path() / ("wp-hexchat-" + std::to_string(::getpid()));
  std::filesystem::remove_all(config);
  std::filesystem::create_directories(config);
  {
    std::ofstream conf(config / "hexchat.conf");
    conf << "gui_slist_skip = 1\nirc_nick1 = tester\ngui_tab_layout = 2\ngui_win_width = 1000\n"
            "gui_win_height = 700\n";
  }
  const std::map<std::string, std::string> gtk2 = {{"GTK_MODULES", "gail:atk-bridge"}};
  pid_t hexchat = apps.desktop().spawn(
      {"hexchat", "-a", "-d", config.string(), "--class=whatsapp-for-linux", "--name=whatsapp-for-linux"}, gtk2);
  auto bringForward = [&] {
    apps.desktop().run({"xdotool", "search", "--onlyvisible", "--class", "whatsapp-for-linux", "windowactivate"});
    return apps.frontBundle() == "whatsapp-for-linux";
  };
  ASSERT_TRUE(waitFor(bringForward, 30)) << apps.activeTitle();
  // Run as root it first warns so; the warning goes with Return.
  if (::geteuid() == 0) {
    waitFor([&] { return apps.activeTitle() == "Warning"; }, 5);
    apps.desktop().run({"xdotool", "key", "Return"});
  }
  ASSERT_TRUE(waitFor([&] { return bringForward() && apps.activeTitle().find("HexChat") != std::string::npos; }, 10))
      << apps.activeTitle();
  for (const char* nick : {"Alice", "Bob", "Carol"}) {
    apps.desktop().run({"hexchat", "-e", "-d", config.string(), "-c", std::string("query ") + nick}, 10, gtk2);
  }
  apps.desktop().run({"hexchat", "-e", "-d", config.string(), "-c", "echo Hello there from the conversation"}, 10, gtk2);
  ASSERT_TRUE(waitFor([&] { return bringForward() && apps.activeTitle().find("Carol") != std::string::npos; }, 10))
      << apps.activeTitle();

  nlohmann::json out;
  waitFor(
      [&] {
        out = parseLine(apps.rowpeek().out);
        return out.is_object() && hasText(out["items"], "Carol");
      },
      20);
  ASSERT_TRUE(out.is_object());
  for (const char* chat : {"Alice", "Bob", "Carol"}) EXPECT_TRUE(hasText(out["items"], chat)) << out.dump();
  for (const auto& item : out["items"]) {
    for (const char* key : {"title", "desc", "val"}) {
      std::string t = item.value(key, "");
      for (const char* leak : {"Hello there", "Dialog with", "tester"}) EXPECT_EQ(t.find(leak), std::string::npos) << t;
    }
    if (item.contains("x")) {
      EXPECT_GE(item["x"].get<int64_t>(), 0) << item.dump();
      EXPECT_LT(item["x"].get<int64_t>(), 540) << item.dump();
    }
  }
  EXPECT_TRUE(alive(hexchat));
  std::filesystem::remove_all(config);
}

// Two windows of one chat process with the same title (two installed web apps' windows, two
// windows of one client): the one in front is read, whichever it is.
TEST(TwoWindowsDesktop, TheWindowInFrontIsRead) {
  if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  AppDesktop apps;
  ASSERT_TRUE(apps.desktop().ok()) << apps.desktop().error();
  pid_t pid = apps.desktop().spawn({kPython, kNotesApp, "--app-id", kChatBundle, "--titles", "WhatsApp", "WhatsApp",
                                    "--bodies", "Chats of the first window", "Chats of the second window"});
  std::vector<std::string> ids;
  ASSERT_TRUE(waitFor(
      [&] {
        auto r = apps.desktop().run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        ids.clear();
        std::istringstream in(r.out);
        for (std::string id; in >> id;) ids.push_back(id);
        return ids.size() == 2;
      },
      30));
  std::vector<bool> firstRead;  // per activation: the first window's chats were read
  for (int round = 0; round < 2; ++round) {
    for (size_t w = 0; w < ids.size(); ++w) {
      apps.desktop().run({"xdotool", "windowactivate", "--sync", ids[w]});
      ASSERT_TRUE(waitFor([&] { return apps.desktop().run({"xdotool", "getactivewindow"}).out.find(ids[w]) == 0; }, 5));
      auto out = parseLine(apps.rowpeek().out);
      ASSERT_TRUE(out.is_object());
      const bool first = hasText(out["items"], "Chats of the first window");
      const bool second = hasText(out["items"], "Chats of the second window");
      EXPECT_NE(first, second) << out.dump();
      firstRead.push_back(first);
    }
  }
  // Each activation reads the window activated: the two windows alternate, the same each round.
  ASSERT_EQ(firstRead.size(), 4u);
  EXPECT_NE(firstRead[0], firstRead[1]);
  EXPECT_EQ(firstRead[0], firstRead[2]);
  EXPECT_EQ(firstRead[1], firstRead[3]);
  EXPECT_TRUE(alive(pid));
}
