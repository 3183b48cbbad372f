// GNOME's idle monitor read over the session bus, against a stand-in service on a bus of the
// test's own.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/wayland/gnome_idle_monitor.h"
#include "tests/support/run_binary.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace platform::wayland_impl {
namespace {

// Answers GetIdletime with the idle time given, in milliseconds, after the delay given.
constexpr const char* kMonitor = R"PY(
import sys, time
from gi.repository import Gio, GLib
xml = """<node><interface name="org.gnome.Mutter.IdleMonitor">
<method name="GetIdletime"><arg type="t" direction="out"/></method></interface></node>"""
info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
def call(conn, sender, path, iface, method, params, inv):
    time.sleep(int(sys.argv[2]) / 1000)
    inv.return_value(GLib.Variant("(t)", (int(sys.argv[1]),)))
def connected(conn, name):
    conn.register_object("/org/gnome/Mutter/IdleMonitor/Core", info, call, None, None)
# Ready once the name is ours: the connection comes before the name.
def named(conn, name):
    print("ready", flush=True)
Gio.bus_own_name(Gio.BusType.SESSION, "org.gnome.Mutter.IdleMonitor", 0, connected, named, None)
GLib.MainLoop().run()
)PY";

class GnomeIdleMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_FALSE(folder_.path().empty());
    // The bus's socket and the service's output stay in the test's own folder.
    auto r = testsupport::runBinary("/usr/bin/dbus-daemon", {"--session", "--address=unix:path=" + folder_ / "bus",
                                                              "--fork", "--print-address=1", "--print-pid=1",
                                                              "--nopidfile"},
                                     {{"XDG_RUNTIME_DIR", folder_.path()}});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto nl = r.out.find('\n');
    address_ = r.out.substr(0, nl);
    busPid_ = std::atoi(r.out.substr(nl + 1).c_str());
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (old != nullptr) oldAddress_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  void TearDown() override {
    if (service_ > 0) {
      ::kill(service_, SIGTERM);
      ::waitpid(service_, nullptr, 0);
    }
    if (busPid_ > 0) ::kill(busPid_, SIGTERM);
    if (oldAddress_) ::setenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_->c_str(), 1);
    else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void startMonitor(const std::string& idleMs, const std::string& delayMs = "0") {
    out_ = folder_ / "idle-monitor";
    // An earlier test's service left its "ready" there.
    ::unlink(out_.c_str());
    service_ = ::fork();
    if (service_ == 0) {
      if (::freopen(out_.c_str(), "w", stdout) == nullptr) ::_exit(127);
      ::execl("/usr/bin/python3", "python3", "-c", kMonitor, idleMs.c_str(), delayMs.c_str(), nullptr);
      ::_exit(127);
    }
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          std::ifstream in(out_);
          std::string line;
          return std::getline(in, line) && line == "ready";
        },
        10));
  }

  testsupport::TempFolder folder_{"wp-idle-monitor"};
  std::string address_;
  pid_t busPid_ = -1;
  pid_t service_ = -1;
  std::string out_;
  std::optional<std::string> oldAddress_;
};

TEST_F(GnomeIdleMonitorTest, AnswersTheSessionsIdleTimeInSeconds) {
  startMonitor("2500");
  auto monitor = makeGnomeIdleMonitor();
  ASSERT_TRUE(monitor);
  // One tick's question may find a loaded machine's service too slow and read as unknown; an
  // answer, once it comes, is the service's.
  double seconds = 999;
  EXPECT_TRUE(testsupport::waitFor(
      [&] {
        seconds = monitor->secondsSinceInput(999);
        return seconds != 999;
      },
      10));
  EXPECT_DOUBLE_EQ(seconds, 2.5);
  EXPECT_EQ(monitor->name(), "org.gnome.Mutter.IdleMonitor");
}

TEST_F(GnomeIdleMonitorTest, AShellSlowToAnswerAtStartUpStillGivesTheSignal) {
  // Far beyond one tick's wait, well within the start-up probe's.
  startMonitor("1200", "400");
  EXPECT_TRUE(makeGnomeIdleMonitor());
}

TEST_F(GnomeIdleMonitorTest, NoMonitorOnTheBusIsNoSignalAndStartsNothing) {
  EXPECT_FALSE(makeGnomeIdleMonitor());
}

}  // namespace
}  // namespace platform::wayland_impl
