// snapshot, restore, rowpeek and doctor on headless GNOME Shell 43 with the package's Shell
// extension, in a session of its own (its own home, settings in a key file there, its own session
// and system buses). GNOME refuses every activation an ordinary client asks for; through the
// extension the Shell itself brings the person's window back. What is in front is checked with
// the Shell's own view (the extension's list, read by GIO), and the focus changes of the person
// and the agent go through the Shell too, as a click on a window would.
#include <gtest/gtest.h>

#include "tests/desktop/focus_desktop_apps.h"

using namespace desktoptest;

namespace {

const std::map<std::string, std::string> kGtkWayland{{"GDK_BACKEND", "wayland"}};
const std::string kUuid = "watchpane@users.noreply.github.com";

// The Shell's windows ("pid\ttitle\tfocused" per line), activating one ("focus PID TITLE"), and
// enabling or disabling the extension, all over the session bus.
const char* kShell = R"py(
import sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
def windows():
    return bus.call_sync("org.gnome.Shell", "/org/gnome/Shell/Extensions/Watchpane",
                         "org.gnome.Shell.Extensions.Watchpane", "ListWindows", None, None, 0, 5000,
                         None).unpack()[0]
if sys.argv[1] == "overview":
    # The Shell starts in its overview; leaving it hands the focus back to whichever window it
    # had, which would race the activations below.
    shell = Gio.DBusProxy.new_sync(bus, 0, None, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", None)
    shell.call_sync("org.freedesktop.DBus.Properties.Set",
                    GLib.Variant("(ssv)", ("org.gnome.Shell", "OverviewActive", GLib.Variant("b", False))),
                    0, 5000, None)
    print(int(shell.get_cached_property("OverviewActive").unpack()))
elif sys.argv[1] == "list":
    for w in windows():
        print("%d\t%s\t%d" % (w[1], w[2], w[6]))
elif sys.argv[1] == "focus":
    for w in windows():
        if w[1] == int(sys.argv[2]) and w[2] == sys.argv[3]:
            bus.call_sync("org.gnome.Shell", "/org/gnome/Shell/Extensions/Watchpane",
                          "org.gnome.Shell.Extensions.Watchpane", "ActivateWindow", GLib.Variant("(t)", (w[0],)),
                          None, 0, 5000, None)
else:
    bus.call_sync("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                  "EnableExtension" if sys.argv[1] == "enable" else "DisableExtension",
                  GLib.Variant("(s)", (sys.argv[2],)), None, 0, 5000, None)
)py";

class GnomeShellFocus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!testsupport::DesktopHarness::installed("gnome-shell")) return;
    testsupport::DesktopOptions o;
    o.accessibility = true;
    o.wayland = true;
    o.waylandCompositor = testsupport::Compositor::GnomeShell;
    o.shellExtension = true;
    desktop_ = new testsupport::DesktopHarness(o);
    if (!desktop_->ok()) return;
    notes_ = desktop_->spawn({kPython, kNotesApp}, kGtkWayland);
    chat_ = desktop_->spawn({kPython, kChatApp, "--rows", "12"}, kGtkWayland);
    waitFor([] { return shellWindows().size() == 3; }, 30);
    waitFor([] { return desktop_->run({kPython, "-c", kShell, "overview"}, 20).out.starts_with("0"); }, 10);
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    if (!testsupport::DesktopHarness::installed("gnome-shell")) GTEST_SKIP() << "gnome-shell is not installed";
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
    ASSERT_EQ(shellWindows().size(), 3u) << "the applications' windows did not come up";
  }

  static std::vector<std::string> shellWindows() {
    std::vector<std::string> out;
    std::istringstream lines(desktop_->run({kPython, "-c", kShell, "list"}, 20).out);
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    return out;
  }
  // The window the Shell has given the focus, as "pid\ttitle"; empty when none.
  static std::string focusedWindow() {
    for (const auto& w : shellWindows()) {
      if (w.size() > 2 && w.ends_with("\t1")) return w.substr(0, w.size() - 2);
    }
    return "";
  }
  static std::string window(pid_t pid, const std::string& title) { return std::to_string(pid) + "\t" + title; }
  // The person's click, or the agent's, on a window: the Shell gives it the focus.
  // A person whose click went unheeded clicks again.
  static void focus(pid_t pid, const std::string& title) {
    bool focused = false;
    for (int attempt = 0; attempt < 4 && !focused; ++attempt) {
      desktop_->run({kPython, "-c", kShell, "focus", std::to_string(pid), title}, 20);
      focused = waitFor([&] { return focusedWindow() == window(pid, title); }, 3);
    }
    ASSERT_TRUE(focused) << "could not focus " << title;
  }
  static void setExtension(bool enabled) {
    desktop_->run({kPython, "-c", kShell, enabled ? "enable" : "disable", kUuid}, 20);
  }

  nlohmann::json snapshot() {
    return parseLine(desktop_->run({testsupport::binaryPath("watchpane"), "snapshot", kChatBundle}, 20).out);
  }
  testsupport::RunResult restore(const nlohmann::json& record) {
    return desktop_->run({testsupport::binaryPath("watchpane"), "restore", record.dump()}, 20);
  }
  nlohmann::json doctorWindowsLine() {
    auto report = parseLine(desktop_->run({testsupport::binaryPath("watchpane"), "doctor", "--json"}, 30).out);
    if (report.is_object()) {
      for (const auto& check : report["checks"]) {
        if (check.value("name", "") == "windows") return check;
      }
    }
    return nlohmann::json::object();
  }

  static inline testsupport::DesktopHarness* desktop_ = nullptr;
  static inline pid_t notes_ = 0, chat_ = 0;
};

TEST_F(GnomeShellFocus, RestoreBringsTheRecordedWindowBackThroughTheShell) {
  struct Case {
    std::string title, lastUsed;  // the person's window, and the other one of the same application
  };
  for (const Case& c : {Case{"Notes — Shopping", "Notes — Ideas"}, Case{"Notes — Ideas", "Notes — Shopping"}}) {
    SCOPED_TRACE(c.title);
    focus(notes_, c.lastUsed);
    focus(notes_, c.title);
    auto record = snapshot();
    expectSnapshotOf(record, kNotesBundle, c.title);

    // The agent takes the chat window; then its other window was used last.
    focus(notes_, c.lastUsed);
    focus(chat_, "WhatsApp");
    auto r = restore(record);
    EXPECT_EQ(r.status, 0) << r.out;
    auto out = parseLine(r.out);
    EXPECT_EQ(out.value("restored", false), true) << r.out;
    EXPECT_EQ(out.value("frontmost", ""), kNotesBundle);
    EXPECT_EQ(out.value("window_title", ""), c.title);
    EXPECT_EQ(focusedWindow(), window(notes_, c.title));
  }
  // An application named only by its identifier, and one that is not running.
  auto r = restore({{"bundle", kChatBundle}});
  EXPECT_EQ(parseLine(r.out).value("restored", false), true) << r.out;
  EXPECT_EQ(focusedWindow(), window(chat_, "WhatsApp"));
  r = restore({{"bundle", "org.example.NotRunning"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(parseLine(r.out).value("restored", true), false) << r.out;
}

TEST_F(GnomeShellFocus, RowpeekReadsTheChatWindowTheShellHasInFront) {
  focus(chat_, "WhatsApp");
  // The Shell opens the window smaller than the other desktops do: only the rows it shows.
  auto line = desktop_->run({testsupport::binaryPath("rowpeek")}, 20).out;
  auto read = parseLine(line);
  ASSERT_TRUE(read.is_object()) << line;
  EXPECT_EQ(read.value("frontmost_bundle", ""), kChatBundle) << line;
  EXPECT_TRUE(hasText(read["items"], "Chat 000")) << line;
  EXPECT_TRUE(hasText(read["items"], "Chat 005")) << line;
  EXPECT_FALSE(hasText(read["items"], "Hello there")) << "the conversation pane is no part of the list";
  focus(notes_, "Notes — Ideas");
  EXPECT_EQ(desktop_->run({testsupport::binaryPath("rowpeek")}, 20).out,
            "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"org.example.Notes\",\"rows\":[]}\n");
}

TEST_F(GnomeShellFocus, DoctorSaysWhetherTheExtensionIsThere) {
  auto line = doctorWindowsLine();
  EXPECT_EQ(line.value("status", ""), "ok") << line.dump();
  EXPECT_NE(line.value("detail", "").find("GNOME Shell"), std::string::npos) << line.dump();
  setExtension(false);
  line = doctorWindowsLine();
  setExtension(true);
  EXPECT_EQ(line.value("status", ""), "note") << line.dump();
  EXPECT_NE(line.value("detail", "").find("not enabled"), std::string::npos) << line.dump();
  EXPECT_NE(line.value("fix", "").find("gnome-extensions enable " + kUuid), std::string::npos) << line.dump();
}

// Without the extension GNOME refuses the activation, and restore says so.
TEST_F(GnomeShellFocus, WithoutTheExtensionRestoreReportsTheRefusal) {
  focus(notes_, "Notes — Shopping");
  auto record = snapshot();
  expectSnapshotOf(record, kNotesBundle, "Notes — Shopping");
  focus(chat_, "WhatsApp");

  setExtension(false);
  auto r = restore(record);
  setExtension(true);
  ASSERT_TRUE(waitFor([] { return !shellWindows().empty(); }, 10));
  EXPECT_EQ(r.status, 1) << r.out;
  auto out = parseLine(r.out);
  EXPECT_EQ(out.value("restored", true), false) << r.out;
  EXPECT_EQ(out.value("frontmost", ""), kChatBundle) << r.out;
  EXPECT_EQ(focusedWindow(), window(chat_, "WhatsApp"));
}

}  // namespace
