// snapshot, restore and rowpeek in a Wayland session without X: a headless sway with the
// session's accessibility bus, and native Wayland windows of GTK 3 and Qt 5. The person's
// focus changes go through the compositor (swaymsg), as a click or a key would.
#include <csignal>

#include <gtest/gtest.h>

#include "tests/desktop/focus_desktop_apps.h"

using namespace desktoptest;

namespace {

const std::map<std::string, std::string> kGtkWayland{{"GDK_BACKEND", "wayland"}};
const std::map<std::string, std::string> kQtWayland{{"QT_QPA_PLATFORM", "wayland"},
                                                    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};

struct SwayWindow {
  int64_t id = 0;
  std::string appId;
  std::string title;
  bool focused = false;
};

class WaylandFocus : public ::testing::Test {
 protected:
  // One sway and one set of applications for the suite: a GTK chat window, and a GTK and a Qt
  // application whose two windows carry the same two titles.
  static void SetUpTestSuite() {
    if (!testsupport::DesktopHarness::swayInstalled() || !toolkitInstalled(Toolkit::Qt5)) return;
    testsupport::DesktopOptions o;
    o.accessibility = true;
    o.wayland = true;
    desktop_ = new testsupport::DesktopHarness(o);
    if (!desktop_->ok()) return;
    desktop_->spawn({kPython, kChatApp, "--rows", "12"}, kGtkWayland);
    desktop_->spawn({kPython, kNotesApp}, kGtkWayland);
    desktop_->spawn({kPython, kQtNotesApp}, kQtWayland);
    waitFor([] { return windows().size() == 5; }, 30);
    // Each application is read through accessibility once it has joined the bus.
    for (const std::string& bundle : {kChatBundle, kNotesBundle, kQtNotesBundle}) {
      waitFor([&] { return !snapshot(bundle).value("target_window_title", "").empty(); }, 30);
    }
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    if (!testsupport::DesktopHarness::swayInstalled()) GTEST_SKIP() << "sway is not installed";
    if (!toolkitInstalled(Toolkit::Qt5)) GTEST_SKIP() << "PyQt5 is not installed";
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
    ASSERT_EQ(windows().size(), 5u) << "the fixture windows did not all appear";
  }

  // The compositor's own view of its windows.
  static std::vector<SwayWindow> windows() {
    auto tree = parseLine(desktop_->run({"swaymsg", "-t", "get_tree", "--raw"}).out);
    std::vector<SwayWindow> out;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
      if (node.contains("app_id") && node["app_id"].is_string()) {
        out.push_back({node.value("id", int64_t{0}), node["app_id"], node.value("name", ""), node.value("focused", false)});
      }
      for (const char* key : {"nodes", "floating_nodes"}) {
        if (node.contains(key)) {
          for (const auto& child : node[key]) walk(child);
        }
      }
    };
    if (tree.is_object()) walk(tree);
    return out;
  }
  static std::optional<SwayWindow> focused() {
    for (const auto& w : windows()) {
      if (w.focused) return w;
    }
    return std::nullopt;
  }
  // Focuses the window of that app id and title as the person would, and waits until the
  // workspace reads it as frontmost.
  static void focus(const std::string& appId, const std::string& title, const std::string& bundle) {
    for (const auto& w : windows()) {
      if (w.appId == appId && w.title == title) desktop_->run({"swaymsg", "[con_id=" + std::to_string(w.id) + "] focus"});
    }
    nlohmann::json last;
    ASSERT_TRUE(waitFor([&] {
      last = snapshot();
      return last.value("bundle", "") == bundle && last.value("window_title", "") == title;
    }, 20)) << "could not focus " << title << " of " << bundle << ": " << last.dump();
  }
  static nlohmann::json snapshot(const std::string& target = "") {
    std::vector<std::string> argv{testsupport::binaryPath("watchpane"), "snapshot"};
    if (!target.empty()) argv.push_back(target);
    auto out = parseLine(desktop_->run(argv, 20).out);
    return out.is_object() ? out : nlohmann::json::object();
  }
  static testsupport::RunResult restore(const nlohmann::json& record) {
    return desktop_->run({testsupport::binaryPath("watchpane"), "restore", record.dump()}, 20);
  }
  static testsupport::DesktopHarness& desktop() { return *desktop_; }

 private:
  static inline testsupport::DesktopHarness* desktop_ = nullptr;
};

// The app ids the compositor shows: GTK 3 gives its program's name, Qt its desktop file name.
const std::string kChatWindowApp = "chat_app.py";
const std::string kNotesWindowApp = "two_windows_app.py";
const std::string kQtNotesWindowApp = "org.example.QtNotes";

TEST_F(WaylandFocus, SnapshotNamesTheFocusedApplicationAndWindowAndTheTargetsTitle) {
  struct Case {
    std::string windowApp, title, bundle;
  };
  // Both notes applications have windows of the same titles; GTK's application id stands for
  // its program's name, as on X.
  for (const Case& c : {Case{kNotesWindowApp, "Notes — Ideas", kNotesBundle},
                        Case{kQtNotesWindowApp, "Notes — Shopping", kQtNotesBundle},
                        Case{kChatWindowApp, "WhatsApp", kChatBundle}}) {
    SCOPED_TRACE(c.title + " of " + c.bundle);
    focus(c.windowApp, c.title, c.bundle);
    expectSnapshotOf(snapshot(kChatBundle), c.bundle, c.title);
  }
}

TEST_F(WaylandFocus, RestoreGivesTheFocusBackToTheRecordedWindowOfAnotherApplication) {
  struct Case {
    std::string windowApp, title, bundle;
  };
  for (const Case& c : {Case{kNotesWindowApp, "Notes — Shopping", kNotesBundle},
                        Case{kQtNotesWindowApp, "Notes — Ideas", kQtNotesBundle}}) {
    SCOPED_TRACE(c.title + " of " + c.bundle);
    focus(c.windowApp, c.title, c.bundle);
    // The person had the other window of the application in front last.
    const std::string other = c.title == "Notes — Shopping" ? "Notes — Ideas" : "Notes — Shopping";
    focus(c.windowApp, other, c.bundle);
    auto record = snapshot(kChatBundle);
    record["window_title"] = c.title;
    focus(kChatWindowApp, "WhatsApp", kChatBundle);

    auto r = restore(record);
    EXPECT_EQ(r.status, 0) << r.out;
    auto out = parseLine(r.out);
    EXPECT_EQ(out.value("restored", false), true) << r.out;
    EXPECT_EQ(out.value("frontmost", ""), c.bundle);
    EXPECT_EQ(out.value("window_title", ""), c.title);
    auto now = focused();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->appId, c.windowApp);
    EXPECT_EQ(now->title, c.title);
  }
}

TEST_F(WaylandFocus, RestoreBringsBackAnApplicationNamedOnlyByItsId) {
  for (const std::string& bundle : {kQtNotesBundle, kNotesBundle, kChatBundle}) {
    SCOPED_TRACE(bundle);
    focus(bundle == kChatBundle ? kNotesWindowApp : kChatWindowApp, bundle == kChatBundle ? "Notes — Ideas" : "WhatsApp",
          bundle == kChatBundle ? kNotesBundle : kChatBundle);
    auto r = restore({{"bundle", bundle}});
    EXPECT_EQ(r.status, 0) << r.out;
    auto out = parseLine(r.out);
    EXPECT_EQ(out.value("restored", false), true) << r.out;
    EXPECT_EQ(out.value("frontmost", ""), bundle);
  }
  // Not running: nothing to bring back.
  auto r = restore({{"bundle", "org.example.NotRunning"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(parseLine(r.out).value("restored", true), false);
}

TEST_F(WaylandFocus, RowpeekReadsTheChatWindowInFrontAndRefusesAnotherApplication) {
  focus(kChatWindowApp, "WhatsApp", kChatBundle);
  auto r = desktop().run({testsupport::binaryPath("rowpeek")}, 20);
  expectChatColumn(r.out);

  focus(kQtNotesWindowApp, "Notes — Shopping", kQtNotesBundle);
  r = desktop().run({testsupport::binaryPath("rowpeek")}, 20);
  EXPECT_EQ(r.out, "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"org.example.QtNotes\",\"rows\":[]}\n");
}

// A hung application in front whose windows carry the same app id as another application's
// (GTK gives Wayland its program's name, and both run one program): the compositor's own title
// and app id name it, never the other application, and restore never moves the person there.
TEST_F(WaylandFocus, AStoppedApplicationInFrontIsNeverTakenForAnotherOfItsProgram) {
  const std::string bundle = "org.example.Other";
  const pid_t other = desktop().spawn(
      {kPython, kNotesApp, "--non-unique", "--app-id", bundle, "--titles", "Other — Draft", "Other — Mail"}, kGtkWayland);
  ASSERT_TRUE(waitFor([] { return windows().size() == 7; }, 30));
  // Not a unique application, so it owns no name on the bus: its app id names it.
  focus(kNotesWindowApp, "Other — Draft", kNotesWindowApp);
  ::kill(other, SIGSTOP);

  auto record = snapshot(kChatBundle);
  EXPECT_NE(record.value("bundle", ""), kNotesBundle) << record.dump();
  EXPECT_EQ(record.value("window_title", ""), "Other — Draft") << record.dump();

  focus(kChatWindowApp, "WhatsApp", kChatBundle);
  auto r = restore(record);
  auto out = parseLine(r.out);
  auto now = focused();
  ::kill(other, SIGCONT);
  ::kill(other, SIGTERM);
  waitFor([] { return windows().size() == 5; }, 10);
  ASSERT_TRUE(now);
  EXPECT_NE(now->title.rfind("Notes", 0), 0u) << "moved to the other application's window: " << r.out;
  if (out.value("restored", false)) {
    EXPECT_EQ(now->title, "Other — Draft") << r.out;
  } else {
    EXPECT_EQ(r.status, 1) << r.out;
  }
}

}  // namespace

namespace {

TEST_F(WaylandFocus, DoctorSaysTheCompositorListsAndActivatesItsWindows) {
  auto r = desktop().run({testsupport::binaryPath("watchpane"), "doctor", "--json"}, 20);
  auto report = parseLine(r.out);
  ASSERT_TRUE(report.is_object()) << r.out << r.err;
  nlohmann::json found;
  for (const auto& check : report["checks"]) {
    if (check.value("name", "") == "windows") found = check;
  }
  ASSERT_TRUE(found.is_object()) << r.out;
  EXPECT_EQ(found.value("status", ""), "ok");
  EXPECT_NE(found.value("detail", "").find("(wlr-foreign-toplevel-management)"), std::string::npos) << found.dump();
}

}  // namespace
