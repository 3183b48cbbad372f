// snapshot, restore and rowpeek on Wayland compositors that list no windows to an ordinary
// client: KDE Plasma's kwin_wayland (--virtual), GNOME's mutter (--headless) and weston, with
// the session's accessibility bus and native Wayland windows of GTK 3 and Qt 5. What is in front
// is checked by pyatspi's own reading of the accessibility tree; the person's focus changes go
// through the compositor's own means (a KWin script), or by opening and closing windows where
// the compositor offers none (mutter).
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "tests/desktop/focus_desktop_apps.h"

using namespace desktoptest;

namespace {

const std::map<std::string, std::string> kGtkWayland{{"GDK_BACKEND", "wayland"}};
const std::map<std::string, std::string> kQtWayland{{"QT_QPA_PLATFORM", "wayland"},
                                                    {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};

// The windows the accessibility tree marks active, as pyatspi reads them: "program\ttitle".
const char* kActiveWindows = R"(
import pyatspi
for app in pyatspi.Registry.getDesktop(0):
    for w in (app or []):
        if w is not None and w.getState().contains(pyatspi.STATE_ACTIVE):
            print(app.name + "\t" + w.name)
)";

class FramesSession {
 public:
  explicit FramesSession(testsupport::Compositor compositor) {
    testsupport::DesktopOptions o;
    o.accessibility = true;
    o.wayland = true;
    o.waylandCompositor = compositor;
    desktop_ = std::make_unique<testsupport::DesktopHarness>(o);
  }
  testsupport::DesktopHarness& desktop() { return *desktop_; }

  std::vector<std::string> activeWindows() {
    std::vector<std::string> out;
    std::istringstream lines(desktop_->run({kPython, "-c", kActiveWindows}, 20).out);
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }
  nlohmann::json snapshot(const std::string& target = "") {
    std::vector<std::string> argv{testsupport::binaryPath("watchpane"), "snapshot"};
    if (!target.empty()) argv.push_back(target);
    auto out = parseLine(desktop_->run(argv, 20).out);
    return out.is_object() ? out : nlohmann::json::object();
  }
  testsupport::RunResult restore(const nlohmann::json& record) {
    return desktop_->run({testsupport::binaryPath("watchpane"), "restore", record.dump()}, 20);
  }
  testsupport::RunResult rowpeek() { return desktop_->run({testsupport::binaryPath("rowpeek")}, 20); }
  nlohmann::json doctorWindowsLine() {
    auto report = parseLine(desktop_->run({testsupport::binaryPath("watchpane"), "doctor", "--json"}, 20).out);
    if (report.is_object()) {
      for (const auto& check : report["checks"]) {
        if (check.value("name", "") == "windows") return check;
      }
    }
    return nlohmann::json::object();
  }
  // The chat, the GTK notes and the Qt notes application, started in this order unless told
  // otherwise, each waited for until snapshot reads its window through accessibility.
  void spawnApplications(const std::vector<std::string>& bundles) {
    for (const auto& bundle : bundles) {
      if (bundle == kChatBundle) pids_[bundle] = desktop_->spawn({kPython, kChatApp, "--rows", "12"}, kGtkWayland);
      if (bundle == kNotesBundle) pids_[bundle] = desktop_->spawn({kPython, kNotesApp}, kGtkWayland);
      if (bundle == kQtNotesBundle) pids_[bundle] = desktop_->spawn({kPython, kQtNotesApp}, kQtWayland);
      waitFor([&] { return !snapshot(bundle).value("target_window_title", "").empty(); }, 30);
    }
  }
  pid_t pidOf(const std::string& bundle) { return pids_.count(bundle) ? pids_[bundle] : 0; }

 private:
  std::unique_ptr<testsupport::DesktopHarness> desktop_;
  std::map<std::string, pid_t> pids_;
};

bool compositorMissing(const std::string& program) {
  return !testsupport::DesktopHarness::installed(program) || !toolkitInstalled(Toolkit::Qt5);
}

// ---- KDE Plasma -------------------------------------------------------------------------------

class KdeFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (compositorMissing("kwin_wayland")) return;
    session_ = new FramesSession(testsupport::Compositor::KWin);
    if (!session_->desktop().ok()) return;
    session_->spawnApplications({kChatBundle, kNotesBundle, kQtNotesBundle});
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }
  void SetUp() override {
    if (compositorMissing("kwin_wayland")) GTEST_SKIP() << "kwin_wayland or PyQt5 is not installed";
    ASSERT_TRUE(session_->desktop().ok()) << session_->desktop().error();
  }

  // Activates the window as the person would, through KWin (a script, as KDE's own tools
  // do), and waits until the accessibility tree marks it active.
  static void focus(const std::string& bundle, const std::string& title) {
    char path[] = "/tmp/kwin-focus-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string script = "var cs = workspace.clientList();\nfor (var i = 0; i < cs.length; ++i)\n"
                               "  if (cs[i].pid === " + std::to_string(session_->pidOf(bundle)) +
                               " && cs[i].caption.indexOf(" + nlohmann::json(title).dump() +
                               ") === 0) workspace.activeClient = cs[i];\n";
    ASSERT_EQ(::write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    ::close(fd);
    auto& d = session_->desktop();
    auto loaded = d.run({"dbus-send", "--session", "--print-reply=literal", "--dest=org.kde.KWin", "/Scripting",
                         "org.kde.kwin.Scripting.loadScript", std::string("string:") + path, "string:test-focus"});
    const std::string id = loaded.out.substr(loaded.out.find_last_of(' ') + 1);
    d.run({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/" + id.substr(0, id.find('\n')),
           "org.kde.kwin.Script.run"});
    d.run({"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
           "org.kde.kwin.Scripting.unloadScript", "string:test-focus"});
    ::unlink(path);
    nlohmann::json last;
    ASSERT_TRUE(waitFor([&] {
      last = session_->snapshot();
      return last.value("bundle", "") == bundle && last.value("window_title", "") == title;
    }, 20)) << "could not focus " << title << " of " << bundle << ": " << last.dump();
  }

  static inline FramesSession* session_ = nullptr;
};

TEST_F(KdeFrames, SnapshotNamesTheFocusedApplicationAndWindowAndTheTargetsTitle) {
  struct Case {
    std::string title, bundle;
  };
  // Both notes applications have windows of the same titles.
  for (const Case& c : {Case{"Notes — Ideas", kNotesBundle}, Case{"Notes — Shopping", kQtNotesBundle},
                        Case{"WhatsApp", kChatBundle}}) {
    SCOPED_TRACE(c.title + " of " + c.bundle);
    focus(c.bundle, c.title);
    expectSnapshotOf(session_->snapshot(kChatBundle), c.bundle, c.title);
  }
}

TEST_F(KdeFrames, RestoreGivesTheFocusBackToTheRecordedWindowOfAnotherApplication) {
  struct Case {
    std::string title, other, bundle, program;
  };
  for (const Case& c : {Case{"Notes — Shopping", "Notes — Ideas", kNotesBundle, "two_windows_app.py"},
                        Case{"Notes — Ideas", "Notes — Shopping", kQtNotesBundle, kQtNotesBundle}}) {
    SCOPED_TRACE(c.title + " of " + c.bundle);
    // The person had the other window of the application in front last.
    focus(c.bundle, c.title);
    focus(c.bundle, c.other);
    auto record = session_->snapshot(kChatBundle);
    record["window_title"] = c.title;
    focus(kChatBundle, "WhatsApp");

    auto r = session_->restore(record);
    EXPECT_EQ(r.status, 0) << r.out;
    auto out = parseLine(r.out);
    EXPECT_EQ(out.value("restored", false), true) << r.out;
    EXPECT_EQ(out.value("frontmost", ""), c.bundle);
    EXPECT_EQ(out.value("window_title", ""), c.title);
    EXPECT_EQ(session_->activeWindows(), std::vector<std::string>{c.program + "\t" + c.title});
  }
}

TEST_F(KdeFrames, RestoreBringsBackAnApplicationNamedOnlyByItsId) {
  struct Case {
    std::string bundle, fromBundle, fromTitle;
  };
  for (const Case& c : {Case{kQtNotesBundle, kChatBundle, "WhatsApp"}, Case{kNotesBundle, kChatBundle, "WhatsApp"},
                        Case{kChatBundle, kNotesBundle, "Notes — Ideas"}}) {
    SCOPED_TRACE(c.bundle);
    focus(c.fromBundle, c.fromTitle);
    auto r = session_->restore({{"bundle", c.bundle}});
    EXPECT_EQ(r.status, 0) << r.out;
    auto out = parseLine(r.out);
    EXPECT_EQ(out.value("restored", false), true) << r.out;
    EXPECT_EQ(out.value("frontmost", ""), c.bundle);
  }
  auto r = session_->restore({{"bundle", "org.example.NotRunning"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(parseLine(r.out).value("restored", true), false);
}

TEST_F(KdeFrames, RowpeekReadsTheChatWindowInFrontAndRefusesAnotherApplication) {
  focus(kChatBundle, "WhatsApp");
  auto r = session_->rowpeek();
  expectChatColumn(r.out);

  focus(kQtNotesBundle, "Notes — Shopping");
  r = session_->rowpeek();
  EXPECT_EQ(r.out, "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"org.example.QtNotes\",\"rows\":[]}\n");
}

TEST_F(KdeFrames, AnApplicationThatStoppedAnsweringHidesNoOtherWindow) {
  focus(kChatBundle, "WhatsApp");
  const pid_t notes = session_->pidOf(kNotesBundle);
  ASSERT_GT(notes, 0);
  ::kill(notes, SIGSTOP);
  auto s = session_->snapshot(kQtNotesBundle);
  auto r = session_->restore({{"bundle", kQtNotesBundle}, {"window_title", "Notes — Shopping"}});
  ::kill(notes, SIGCONT);
  auto front = session_->activeWindows();
  EXPECT_EQ(s.value("bundle", ""), kChatBundle) << s.dump();
  EXPECT_EQ(s.value("target_window_title", ""), "Notes — Ideas") << s.dump();
  EXPECT_EQ(parseLine(r.out).value("restored", false), true) << r.out;
  EXPECT_EQ(front, std::vector<std::string>{kQtNotesBundle + "\tNotes — Shopping"});
}

TEST_F(KdeFrames, DoctorSaysTheAccessibilityTreeTellsTheWindowsAndKWinActivatesThem) {
  auto line = session_->doctorWindowsLine();
  EXPECT_EQ(line.value("status", ""), "ok") << line.dump();
  EXPECT_NE(line.value("detail", "").find("accessibility tree"), std::string::npos) << line.dump();
  EXPECT_NE(line.value("detail", "").find("KWin's scripting"), std::string::npos) << line.dump();
}

// ---- GNOME and weston -------------------------------------------------------------------------

// mutter alone offers no means to move the focus: windows take it as they open, and give it
// back as they close.
TEST(GnomeFrames, TheWindowInFrontIsToldAndRestoreReportsOnlyWhatHappened) {
  if (compositorMissing("mutter")) GTEST_SKIP() << "mutter or PyQt5 is not installed";
  FramesSession s(testsupport::Compositor::Mutter);
  ASSERT_TRUE(s.desktop().ok()) << s.desktop().error();
  s.spawnApplications({kNotesBundle, kQtNotesBundle, kChatBundle});
  ASSERT_TRUE(waitFor([&] { return s.activeWindows() == std::vector<std::string>{"chat_app.py\tWhatsApp"}; }, 20))
      << "the chat window did not take the focus as it opened";

  auto snap = s.snapshot(kNotesBundle);
  EXPECT_EQ(snap.value("bundle", ""), kChatBundle);
  EXPECT_EQ(snap.value("window_title", ""), "WhatsApp");
  EXPECT_EQ(snap.value("target_window_title", ""), "Notes — Ideas");
  auto read = parseLine(s.rowpeek().out);
  ASSERT_TRUE(read.is_object());
  // The last row the person sees; the one below the window's edge is not listed.
  EXPECT_TRUE(hasText(read["items"], "Chat 010")) << read.dump();
  EXPECT_FALSE(hasText(read["items"], "Chat 011")) << read.dump();

  // GNOME decides whether the application's activation takes the focus; restore says which.
  auto r = s.restore({{"bundle", kNotesBundle}, {"window_title", "Notes — Shopping"}});
  auto out = parseLine(r.out);
  ASSERT_TRUE(out.is_object()) << r.out;
  const auto active = s.activeWindows();
  const bool inFront = active.size() == 1 && active.front().rfind("two_windows_app.py\t", 0) == 0;
  EXPECT_EQ(out.value("restored", !inFront), inFront) << r.out;
  EXPECT_EQ(r.status, inFront ? 0 : 1);
  EXPECT_EQ(out.value("frontmost", ""), inFront ? kNotesBundle : kChatBundle);

  // The chat closes: the focus goes back to a window opened before, which rowpeek names.
  ::kill(s.pidOf(kChatBundle), SIGTERM);
  ASSERT_TRUE(waitFor([&] {
    auto now = s.activeWindows();
    return now.size() == 1 && now.front().rfind("chat_app.py", 0) != 0;
  }, 20));
  const std::string front = s.activeWindows().front();
  const std::string bundle = front.rfind(kQtNotesBundle, 0) == 0 ? kQtNotesBundle : kNotesBundle;
  snap = s.snapshot();
  EXPECT_EQ(snap.value("bundle", ""), bundle);
  EXPECT_EQ(snap.value("window_title", ""), front.substr(front.find('\t') + 1));
  EXPECT_EQ(s.rowpeek().out, "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"" + bundle + "\",\"rows\":[]}\n");

  auto line = s.doctorWindowsLine();
  EXPECT_EQ(line.value("status", ""), "note") << line.dump();
  EXPECT_NE(line.value("detail", "").find("xdg-activation-v1"), std::string::npos) << line.dump();
}

// weston's headless backend has no seat: no window is ever active, and nothing says otherwise.
TEST(WestonFrames, WithoutAnyActiveWindowNothingIsInFrontAndRestoreReportsFailure) {
  if (compositorMissing("weston")) GTEST_SKIP() << "weston or PyQt5 is not installed";
  FramesSession s(testsupport::Compositor::Weston);
  ASSERT_TRUE(s.desktop().ok()) << s.desktop().error();
  s.spawnApplications({kChatBundle, kQtNotesBundle});
  ASSERT_TRUE(s.activeWindows().empty());

  auto snap = s.snapshot(kQtNotesBundle);
  EXPECT_EQ(snap.value("bundle", "?"), "");
  EXPECT_EQ(snap.value("target_window_title", ""), "Notes — Ideas");
  auto r = s.restore({{"bundle", kChatBundle}});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(parseLine(r.out).value("restored", true), false) << r.out;
  EXPECT_EQ(s.rowpeek().out, "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"unknown\",\"rows\":[]}\n");

  auto line = s.doctorWindowsLine();
  EXPECT_EQ(line.value("status", ""), "note") << line.dump();
  EXPECT_NE(line.value("detail", "").find("no activation tokens"), std::string::npos) << line.dump();
}

}  // namespace
