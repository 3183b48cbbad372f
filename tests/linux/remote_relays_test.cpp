// Which processes count as remote-desktop relays, on a tree of our own standing for the root
// folder: /proc entries, the executables, dpkg's file lists and the configuration file.
#include "platform/linux/remote_relays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::linux_impl::LinuxRemoteRelays;
using platform::linux_impl::parseRelayConfig;

constexpr int64_t kRelay = 500;
constexpr pid_t kController = 600;

class RelayTree : public testing::Test {
 protected:
  RelayTree() {
    root = fs::temp_directory_path() / ("wp-relays-" + std::to_string(::getpid()));
    fs::remove_all(root);
    write("usr/bin/x11vnc", "binary", 0755);
    write("opt/relay/bin/myrelay", "binary", 0755);
    write("usr/bin/x11vnc-copy", "binary", 0755);
    write("var/lib/dpkg/info/x11vnc.list", "/.\n/usr\n/usr/bin\n/usr/bin/x11vnc\n", 0644);
    process(kController, "/usr/bin/python3", 2000);
  }
  ~RelayTree() override { fs::remove_all(root); }

  void write(const std::string& path, const std::string& text, fs::perms mode) {
    const fs::path file = root / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    fs::permissions(file, mode);
  }
  void write(const std::string& path, const std::string& text, int mode) {
    write(path, text, static_cast<fs::perms>(mode));
  }
  // A process with its executable and its start time in clock ticks.
  void process(int64_t pid, const std::string& exe, unsigned long long startTicks) {
    const fs::path dir = root / "proc" / std::to_string(pid);
    fs::create_directories(dir);
    fs::remove(dir / "exe");
    fs::create_symlink(exe, dir / "exe");
    std::string stat = std::to_string(pid) + " (a (strange) name) S";
    for (int field = 4; field <= 21; ++field) stat += " 0";
    stat += " " + std::to_string(startTicks) + " 0 0\n";
    std::ofstream(dir / "stat") << stat;
  }
  // A process of another user, as an ordinary user sees it: no executable to read, but its
  // user ids, command line and name.
  void hiddenProcess(int64_t pid, const std::string& uids, const std::string& argv0, const std::string& comm,
                     unsigned long long startTicks) {
    process(pid, "/unused", startTicks);
    const fs::path dir = root / "proc" / std::to_string(pid);
    fs::remove(dir / "exe");
    std::ofstream(dir / "status") << "Name:\t" << comm << "\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t" << uids
                                  << "\nGid:\t0\t0\t0\t0\n";
    std::ofstream(dir / "cmdline") << argv0 << std::string(1, '\0') << "-display" << std::string(1, '\0') << ":0"
                                   << std::string(1, '\0');
    std::ofstream(dir / "comm") << comm << "\n";
  }
  std::optional<platform::RemoteRelay> ask(int64_t pid, uid_t ownUid = ::getuid()) {
    LinuxRemoteRelays relays(root, ownUid);
    relays.setController(kController);
    return relays.relayFor(pid);
  }

  fs::path root;
};

TEST_F(RelayTree, APackagedRelayCountsOnlyWhenItRanBeforeTheController) {
  process(kRelay, "/usr/bin/x11vnc", 1000);
  auto before = ask(kRelay);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->name, "x11vnc");
  process(kRelay, "/usr/bin/x11vnc", 3000);
  EXPECT_FALSE(ask(kRelay)) << "started after the controller: it relays the agent";
}

TEST_F(RelayTree, OnlyTheRootOwnedFileItsPackageInstalled) {
  struct Case {
    const char* what;
    std::string exe;
    std::function<void()> change;
  } cases[] = {
      {"a copy under the relay's name, not in the package's list", "/usr/bin/x11vnc-copy", [] {}},
      {"a program of another name", "/usr/bin/python3", [] {}},
      {"the packaged file made writable by its group", "/usr/bin/x11vnc",
       [this] { fs::permissions(root / "usr/bin/x11vnc", static_cast<fs::perms>(0775)); }},
      {"the packaged file owned by a user", "/usr/bin/x11vnc",
       [this] { ASSERT_EQ(::chown((root / "usr/bin/x11vnc").c_str(), 65534, 65534), 0); }},
  };
  for (const Case& c : cases) {
    process(kRelay, c.exe, 1000);
    c.change();
    EXPECT_FALSE(ask(kRelay)) << c.what;
  }
}

TEST_F(RelayTree, NoProcessNoExecutableOrNoStartTimeIsNoRelay) {
  EXPECT_FALSE(ask(kRelay)) << "no such process";
  process(kRelay, "/usr/bin/x11vnc", 1000);
  fs::remove(root / "proc" / std::to_string(kRelay) / "stat");
  EXPECT_FALSE(ask(kRelay));
  EXPECT_FALSE(ask(0));
  EXPECT_FALSE(ask(::getpid())) << "never this program itself";
}

TEST_F(RelayTree, TheConfigurationFileAddsRelaysOrSwitchesThemAllOff) {
  process(kRelay, "/opt/relay/bin/myrelay", 3000);
  process(kRelay + 1, "/usr/bin/x11vnc", 1000);
  EXPECT_FALSE(ask(kRelay));
  write("etc/watchpane/remote-relays", "# relays the administrator trusts\n/opt/relay/bin/myrelay\n", 0644);
  auto listed = ask(kRelay);
  ASSERT_TRUE(listed) << "named: whenever it started";
  EXPECT_EQ(listed->name, "myrelay");
  EXPECT_TRUE(ask(kRelay + 1));

  write("etc/watchpane/remote-relays", "none\n/opt/relay/bin/myrelay\n", 0644);
  EXPECT_FALSE(ask(kRelay));
  EXPECT_FALSE(ask(kRelay + 1));

  // A file anyone could have written says nothing.
  write("etc/watchpane/remote-relays", "/opt/relay/bin/myrelay\n", 0666);
  EXPECT_FALSE(ask(kRelay));
  EXPECT_TRUE(ask(kRelay + 1));
}

TEST_F(RelayTree, RootsRelayHidingItsExecutableCountsOnlyWhenNamedAndRunningBefore) {
  constexpr uid_t kUser = 1000;
  const std::string root4 = "0\t0\t0\t0";
  struct Case {
    const char* what;
    std::string config;  // empty: no file
    std::string uids;
    std::string argv0;
    std::string comm;
    unsigned long long start;
    bool counts;
  } cases[] = {
      {"root's service, named, running before", "/usr/bin/x11vnc\n", root4, "/usr/bin/x11vnc", "x11vnc", 1000, true},
      {"started by a shell from the PATH", "/usr/bin/x11vnc\n", root4, "x11vnc", "x11vnc", 1000, true},
      {"a long program name, cut to 15 bytes", "/opt/r/bin/relay-for-remote-people\n", root4,
       "/opt/r/bin/relay-for-remote-people", "relay-for-remot", 1000, true},
      {"not named: its executable cannot be checked", "", root4, "/usr/bin/x11vnc", "x11vnc", 1000, false},
      {"another program named", "/opt/relay/bin/myrelay\n", root4, "/usr/bin/x11vnc", "x11vnc", 1000, false},
      {"every relay switched off", "none\n/usr/bin/x11vnc\n", root4, "/usr/bin/x11vnc", "x11vnc", 1000, false},
      {"a set-user-id program we started keeps our real id", "/usr/bin/x11vnc\n", "1000\t0\t0\t0",
       "/usr/bin/x11vnc", "x11vnc", 1000, false},
      {"our own process that hides its executable", "/usr/bin/x11vnc\n", "1000\t1000\t1000\t1000",
       "/usr/bin/x11vnc", "x11vnc", 1000, false},
      {"another ordinary user's", "/usr/bin/x11vnc\n", "1001\t1001\t1001\t1001", "/usr/bin/x11vnc", "x11vnc",
       1000, false},
      {"calls itself by another path", "/usr/bin/x11vnc\n", root4, "/tmp/x11vnc", "x11vnc", 1000, false},
      {"its name is another", "/usr/bin/x11vnc\n", root4, "/usr/bin/x11vnc", "python3", 1000, false},
      {"started after the controller (a service started for the agent's connection)", "/usr/bin/x11vnc\n", root4,
       "/usr/bin/x11vnc", "x11vnc", 3000, false},
  };
  for (const Case& c : cases) {
    fs::remove(root / "etc/watchpane/remote-relays");
    if (!c.config.empty()) write("etc/watchpane/remote-relays", c.config, 0644);
    hiddenProcess(kRelay, c.uids, c.argv0, c.comm, c.start);
    const auto verdict = ask(kRelay, kUser);
    EXPECT_EQ(verdict.has_value(), c.counts) << c.what;
    if (verdict && c.counts) {
      EXPECT_EQ(verdict->name, fs::path(c.argv0).filename()) << c.what;
    }
  }
  // Gone between the request and the look: nothing to read, no relay.
  write("etc/watchpane/remote-relays", "/usr/bin/x11vnc\n", 0644);
  hiddenProcess(kRelay, root4, "/usr/bin/x11vnc", "x11vnc", 1000);
  fs::remove(root / "proc" / std::to_string(kRelay) / "status");
  EXPECT_FALSE(ask(kRelay, kUser));
  // Running as root, a hidden executable is a process gone, not another user's.
  hiddenProcess(kRelay, root4, "/usr/bin/x11vnc", "x11vnc", 1000);
  EXPECT_FALSE(ask(kRelay, 0));
}

TEST(RelayConfig, LinesOfAbsolutePathsCommentsAndNone) {
  auto config = parseRelayConfig("  /usr/bin/a  # the first\n\nrelative/b\n#/usr/bin/c\n/usr/bin/d\r\n");
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->noneTrusted);
  EXPECT_EQ(config->programs, (std::vector<std::string>{"/usr/bin/a", "/usr/bin/d"}));
  EXPECT_TRUE(parseRelayConfig("none\n")->noneTrusted);
}

}  // namespace
