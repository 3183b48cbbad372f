#pragma once
// The GTK fixture applications on a test desktop with accessibility, and the small waits the
// desktop tests share.
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/wait.h"
#include "tests/support/desktop_harness.h"

namespace desktoptest {

inline const std::string kPython = "/usr/bin/python3";
inline const std::string kChatApp = std::string(WP_SOURCE_DIR) + "/tests/fixtures/chat_app.py";
inline const std::string kNotesApp = std::string(WP_SOURCE_DIR) + "/tests/fixtures/two_windows_app.py";
inline const std::string kQtChatApp = std::string(WP_SOURCE_DIR) + "/tests/fixtures/chat_app_qt.py";
inline const std::string kGtk4ChatApp = std::string(WP_SOURCE_DIR) + "/tests/fixtures/chat_app_gtk4.py";
inline const std::string kQtNotesApp = std::string(WP_SOURCE_DIR) + "/tests/fixtures/notes_app_qt.py";
inline const std::string kQtNotesBundle = "org.example.QtNotes";
// Qt shows its tree only with accessibility on: for the one application, not the session.
inline const std::map<std::string, std::string> kQtAccessibility{{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};

// Whether one of rowpeek's items carries the text as its title, description or value.
inline bool hasText(const nlohmann::json& items, const std::string& text) {
  for (const auto& item : items) {
    for (const char* key : {"title", "desc", "val"}) {
      if (item.value(key, "") == text) return true;
    }
  }
  return false;
}
inline const std::string kChatBundle = "net.whatsapp.WhatsApp";

// A snapshot taken for the chat application, with another application's window in front.
inline void expectSnapshotOf(const nlohmann::json& s, const std::string& bundle, const std::string& title) {
  EXPECT_EQ(s.value("bundle", "?"), bundle);
  EXPECT_EQ(s.value("window_title", "?"), title);
  EXPECT_EQ(s.value("target_bundle", "?"), kChatBundle);
  EXPECT_EQ(s.value("target_window_title", "?"), "WhatsApp");
}

enum class Toolkit { Gtk3, Gtk4, Qt5 };
inline const char* toolkitName(Toolkit t) { return t == Toolkit::Gtk3 ? "Gtk3" : t == Toolkit::Gtk4 ? "Gtk4" : "Qt5"; }
// Whether the toolkit's Python bindings are installed.
inline bool toolkitInstalled(Toolkit t) {
  const char* probe = t == Toolkit::Qt5 ? "import PyQt5.QtWidgets"
                      : t == Toolkit::Gtk4 ? "import gi; gi.require_version('Gtk', '4.0'); from gi.repository import Gtk"
                                           : "import gi; gi.require_version('Gtk', '3.0')";
  return testsupport::runBinary(kPython, {"-c", probe}, {}, 20).status == 0;
}
inline const std::string kNotesBundle = "org.example.Notes";

// Most checks here start a program (xprop, pyatspi): poll them less often.
inline bool waitFor(const std::function<bool()>& done, double seconds = 10) {
  return testsupport::waitFor(done, seconds, std::chrono::milliseconds(50));
}

// Running, not ended and waiting to be reaped.
inline bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

inline nlohmann::json parseLine(const std::string& out) {
  return nlohmann::json::parse(out, nullptr, false);
}

// rowpeek's line with the chat window in front: its list, and nothing of the open conversation.
inline void expectChatColumn(const std::string& line) {
  auto out = parseLine(line);
  ASSERT_TRUE(out.is_object()) << line;
  EXPECT_EQ(out.value("frontmost_bundle", ""), kChatBundle) << line;
  EXPECT_TRUE(hasText(out["items"], "Chat 000")) << line;
  // Only what is in sight: nothing starts below the window's bottom edge, however tall the
  // desktop made the window.
  const auto& items = out["items"];
  ASSERT_FALSE(items.empty()) << line;
  ASSERT_EQ(items[0].value("role", ""), "AXWindow") << line;
  const double bottom = items[0].value("y", 0.0) + items[0].value("h", 0.0);
  for (const auto& item : items) EXPECT_LT(item.value("y", 0.0), bottom) << item.dump();
  EXPECT_FALSE(hasText(out["items"], "Hello there")) << "the conversation pane is no part of the list";
}

class AppDesktop {
 public:
  AppDesktop() : desktop_(options()) {}

  testsupport::DesktopHarness& desktop() { return desktop_; }

  testsupport::RunResult watchpane(const std::vector<std::string>& args, double timeout = 15) {
    std::vector<std::string> argv{testsupport::binaryPath("watchpane")};
    argv.insert(argv.end(), args.begin(), args.end());
    return desktop_.run(argv, timeout);
  }
  testsupport::RunResult rowpeek(double timeout = 20) { return desktop_.run({testsupport::binaryPath("rowpeek")}, timeout); }

  // The snapshot's view of one application's main window title, once its tree is readable.
  std::string targetTitle(const std::string& bundle) {
    auto snapshot = parseLine(watchpane({"snapshot", bundle}).out);
    return snapshot.is_object() ? snapshot.value("target_window_title", "") : "";
  }
  std::string frontBundle() {
    auto snapshot = parseLine(watchpane({"snapshot"}).out);
    return snapshot.is_object() ? snapshot.value("bundle", "") : "";
  }

  pid_t startChat(int rows = 12, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv{kPython, kChatApp, "--rows", std::to_string(rows)};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_t pid = desktop_.spawn(argv);
    waitFor([&] { return targetTitle(kChatBundle) == "WhatsApp"; }, 20);
    return pid;
  }
  // The chat fixture of one toolkit, once the snapshot can read its window.
  pid_t startChatWith(Toolkit toolkit, int rows = 12) {
    if (toolkit == Toolkit::Gtk3) return startChat(rows);
    const std::string& script = toolkit == Toolkit::Qt5 ? kQtChatApp : kGtk4ChatApp;
    pid_t pid = desktop_.spawn({kPython, script, "--rows", std::to_string(rows)},
                               toolkit == Toolkit::Qt5 ? kQtAccessibility : std::map<std::string, std::string>{});
    waitFor([&] { return targetTitle(kChatBundle) == "WhatsApp"; }, 30);
    return pid;
  }
  pid_t startQtNotes() {
    pid_t pid = desktop_.spawn({kPython, kQtNotesApp}, kQtAccessibility);
    waitFor([&] { return !targetTitle(kQtNotesBundle).empty(); }, 20);
    return pid;
  }
  pid_t startNotes() {
    pid_t pid = desktop_.spawn({kPython, kNotesApp});
    waitFor([&] { return !targetTitle(kNotesBundle).empty(); }, 20);
    return pid;
  }

  // Activates the window with that title through the window manager, as a person would.
  bool activate(const std::string& title, const std::string& bundle) {
    desktop_.run({"wmctrl", "-a", title});
    return waitFor([&] { return frontBundle() == bundle && activeTitle() == title; }, 5);
  }
  std::string activeTitle() {
    auto r = desktop_.run({"xdotool", "getactivewindow", "getwindowname"});
    std::string t = r.out;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
  // Windows of the process that are on screen: an open menu adds its pop-up window.
  int visibleWindows(pid_t pid) {
    auto r = desktop_.run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    int n = 0;
    for (char c : r.out) n += c == '\n';
    return n;
  }

 private:
  static testsupport::DesktopOptions options() {
    testsupport::DesktopOptions o;
    o.accessibility = true;
    return o;
  }
  testsupport::DesktopHarness desktop_;
};

}  // namespace desktoptest
