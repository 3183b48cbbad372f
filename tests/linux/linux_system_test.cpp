#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/linux_system.h"

using platform::linux_impl::LinuxClock;
using platform::linux_impl::LinuxFiles;
using platform::linux_impl::LinuxProcesses;

namespace {
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/wp-files-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  int entries() const {
    int n = 0;
    DIR* d = ::opendir(path.c_str());
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") ++n;
    }
    ::closedir(d);
    return n;
  }
  std::string path;
};

bool waitForName(pid_t pid, const std::string& name) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name) return true;
    ::usleep(2000);
  }
  return false;
}
}  // namespace

TEST(LinuxFiles, AtomicWriteReplacesKeepsModeAndLeavesNoTemporary) {
  TempDir dir;
  LinuxFiles files;
  std::string target = dir.path + "/state.json";
  ASSERT_TRUE(files.writeAtomically(target, "{\"a\":1}"));
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(files.writeAtomically(target, "{\"b\":2}"));
  EXPECT_EQ(files.readWholeFile(target), "{\"b\":2}");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.entries(), 1) << "only the target remains";
  ASSERT_TRUE(files.modificationDate(target).has_value());
  EXPECT_NEAR(*files.modificationDate(target), LinuxClock().wallTime(), 5);
}

TEST(LinuxFiles, WriteFailuresChangeNothing) {
  TempDir dir;
  LinuxFiles files;
  // The folder is never created.
  EXPECT_FALSE(files.writeAtomically(dir.path + "/missing/state.json", "x"));
  EXPECT_EQ(::access((dir.path + "/missing").c_str(), F_OK), -1);
  // A target that is a folder cannot be replaced; the temporary is removed.
  ::mkdir((dir.path + "/sub").c_str(), 0755);
  EXPECT_FALSE(files.writeAtomically(dir.path + "/sub", "x"));
  EXPECT_EQ(dir.entries(), 1);
  EXPECT_FALSE(files.readWholeFile(dir.path + "/sub").has_value()) << "a folder is not a file";
  EXPECT_FALSE(files.readWholeFile(dir.path + "/nothing").has_value());
  EXPECT_FALSE(files.modificationDate(dir.path + "/nothing").has_value());
}

TEST(LinuxFiles, ALinkAtTheTargetIsReplacedNotFollowed) {
  TempDir dir;
  LinuxFiles files;
  std::string victim = dir.path + "/victim";
  std::ofstream(victim) << "keep";
  std::string target = dir.path + "/state.json";
  ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
  ASSERT_TRUE(files.writeAtomically(target, "new"));
  EXPECT_EQ(files.readWholeFile(victim), "keep");
  EXPECT_EQ(files.readWholeFile(target), "new");
}

// What the replacement's mode is: never more open than the file the controller gave, and a
// link another user placed at the path (to a file of mode 0666, say) lends it nothing.
TEST(LinuxFiles, TheReplacementIsNeverMoreOpenThanTheControllersFile) {
  struct Case {
    const char* name;
    mode_t mode;           // of the file at the path, or the link's target
    bool link;             // the path is a link to that file
    uid_t linkOwner;       // who placed the link
    mode_t expected;
  } cases[] = {
      {"own file, owner only", 0600, false, 0, 0600},
      {"own file, group may write", 0664, false, 0, 0664},
      {"set-id bits are dropped", 04755, false, 0, 0755},
      {"own link to a readable file", 0640, true, ::geteuid(), 0640},
      {"another user's link to a file anyone may write", 0666, true, 65534, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.linkOwner != ::geteuid() && ::geteuid() != 0) GTEST_SKIP() << "placing another user's link needs root";
    TempDir dir;
    LinuxFiles files;
    const std::string target = dir.path + "/state.json";
    const std::string file = c.link ? dir.path + "/other" : target;
    std::ofstream(file) << "{}";
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.link) {
      ASSERT_EQ(::symlink(file.c_str(), target.c_str()), 0);
      ASSERT_EQ(::lchown(target.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    }
    ASSERT_TRUE(files.writeAtomically(target, "{\"a\":1}"));
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    if (c.link) {
      EXPECT_EQ(files.readWholeFile(file), "{}") << "nothing is written through the link";
    }
  }
}

TEST(LinuxFiles, AnythingButARegularFileReadsAsAbsentWithoutWaiting) {
  TempDir dir;
  LinuxFiles files;
  // A FIFO with no writer would hold a blocking open for ever; the test would hang.
  const std::string fifo = dir.path + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero"), dir.path}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(files.readWholeFile(path).has_value());
    EXPECT_FALSE(files.readFileUpTo(path, 4096).has_value());
  }
}

TEST(LinuxFiles, ABoundedReadRefusesALongerFile) {
  TempDir dir;
  LinuxFiles files;
  const std::string path = dir.path + "/mark";
  std::ofstream(path) << std::string(4096, '7');
  EXPECT_EQ(files.readFileUpTo(path, 4096), std::string(4096, '7'));
  EXPECT_FALSE(files.readFileUpTo(path, 4095).has_value());
  EXPECT_EQ(files.readFileUpTo(path, 0), std::nullopt);
  std::ofstream(path, std::ios::trunc).flush();
  EXPECT_EQ(files.readFileUpTo(path, 0), "");
}

TEST(LinuxFiles, AtomicWritesWorkForTheLongestNameAndPath) {
  TempDir dir;
  LinuxFiles files;
  // The longest name a folder allows: a temporary named after it would be longer still.
  const std::string longest = dir.path + "/" + std::string(255, 's');
  ASSERT_TRUE(files.writeAtomically(longest, "{\"a\":1}"));
  ASSERT_TRUE(files.writeAtomically(longest, "{\"a\":2}"));
  EXPECT_EQ(files.readWholeFile(longest), "{\"a\":2}");
  EXPECT_EQ(dir.entries(), 1);

  // A target whose whole path sits just under the system's limit.
  std::string deep = dir.path;
  while (deep.size() + 1 + 200 < 4000) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
  }
  const std::string target = deep + "/" + std::string(4095 - 1 - deep.size() - 1, 't');
  ASSERT_TRUE(files.writeAtomically(target, "x"));
  EXPECT_EQ(files.readWholeFile(target), "x");

  // A folder that may be written and searched but not listed (root may do anything anyway).
  if (::geteuid() == 0) return;
  const std::string dropBox = dir.path + "/drop";
  ASSERT_EQ(::mkdir(dropBox.c_str(), 0300), 0);
  EXPECT_TRUE(files.writeAtomically(dropBox + "/state.json", "y"));
  ::chmod(dropBox.c_str(), 0700);
  EXPECT_EQ(files.readWholeFile(dropBox + "/state.json"), "y");
}

TEST(LinuxFiles, AStampTellsEachVersionOfAFile) {
  TempDir dir;
  LinuxFiles files;
  const std::string target = dir.path + "/state.json";
  EXPECT_FALSE(files.stamp(target));     // missing
  EXPECT_FALSE(files.stamp(dir.path));   // a folder
  ASSERT_TRUE(files.writeAtomically(target, "{\"a\":1}"));
  const auto first = files.stamp(target);
  ASSERT_TRUE(first);
  EXPECT_EQ(files.stamp(target), first);
  EXPECT_EQ(first->size, 7);
  // The same size, the same moment to the clock's grain: still another file.
  ASSERT_TRUE(files.writeAtomically(target, "{\"b\":2}"));
  EXPECT_NE(files.stamp(target), first);
  // Written in place, the same size, at another time.
  const auto second = files.stamp(target);
  std::ofstream(target, std::ios::in | std::ios::out) << "{\"c\":3}";
  const timespec times[2] = {{0, UTIME_OMIT}, {second->modifiedSec + 2, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
  EXPECT_NE(files.stamp(target), second);
}

TEST(LinuxClock, AbsoluteTimeCountsFrom2001) {
  LinuxClock clock;
  double wall = clock.wallTime();
  double abs = clock.absoluteTime();
  EXPECT_NEAR(wall - abs, 978307200.0, 1.0);
  EXPECT_GT(abs, 7.0e8) << "after 2023";
}

TEST(LinuxProcesses, ProbeAndEnvironment) {
  LinuxProcesses p;
  EXPECT_TRUE(p.probe(::getpid()));
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int st = 0;
  ::waitpid(child, &st, 0);
  EXPECT_FALSE(p.probe(child)) << "a process that is gone";

  // Ended but not reaped: signal 0 still reaches it, yet it is gone.
  pid_t zombie = ::fork();
  if (zombie == 0) ::_exit(0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(::kill(zombie, 0), 0);
  EXPECT_FALSE(p.probe(zombie));
  ::waitpid(zombie, &st, 0);

  // A live child whose name holds ") Z" still counts as alive.
  pid_t named = ::fork();
  if (named == 0) {
    ::prctl(PR_SET_NAME, "a) Z (b");
    ::pause();
    ::_exit(0);
  }
  ASSERT_TRUE(waitForName(named, "a) Z (b"));
  EXPECT_TRUE(p.probe(named));
  ::kill(named, SIGKILL);
  ::waitpid(named, &st, 0);
  ::setenv("WP_TEST_VALUE", "x y", 1);
  EXPECT_EQ(p.environment("WP_TEST_VALUE"), "x y");
  EXPECT_EQ(p.environment("WP_TEST_ABSENT_VALUE"), std::nullopt);
}

namespace {

// Runs body in a child and gives its exit code; 77 means the system does not allow the case.
int inChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int st = 0;
  ::waitpid(child, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 100 + WTERMSIG(st);
}

pid_t pausedChild() {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::pause();
    ::_exit(0);
  }
  return pid;
}

// Inside a pid namespace of its own (no other process takes ids there): the watched process
// ends, and a new one is given its id.
int watchAcrossAReusedId() {
  LinuxProcesses p;
  const pid_t first = pausedChild();
  auto watch = p.watchProcess(first);
  if (!watch->alive()) return 2;
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    last << first - 1;
  }
  const pid_t second = pausedChild();
  int code = 0;
  if (second != first) {
    code = 77;
  } else if (watch->alive()) {
    code = 3;  // the new process was taken for the old one
  } else if (!p.probe(second)) {
    code = 4;
  }
  ::kill(second, SIGKILL);
  ::waitpid(second, nullptr, 0);
  return code;
}

}  // namespace

TEST(LinuxProcesses, AWatchFollowsOneProcessAndEndsWithItZombieIncluded) {
  LinuxProcesses p;
  const pid_t child = pausedChild();
  auto watch = p.watchProcess(child);
  EXPECT_TRUE(watch->alive());
  ::kill(child, SIGKILL);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(watch->alive()) << "ended, not yet reaped";
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(watch->alive());
  EXPECT_FALSE(p.watchProcess(child)->alive()) << "an id with no process behind it";
  EXPECT_FALSE(p.watchProcess(0)->alive());
}

TEST(LinuxProcesses, AProcessGivenTheWatchedIdLaterIsNotTheWatchedOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "a pid namespace of its own needs root";
  const int code = inChild([] {
    if (::unshare(CLONE_NEWPID) != 0) return 77;
    // The first child is the namespace's first process; it does the rest.
    return inChild(watchAcrossAReusedId);
  });
  if (code == 77) GTEST_SKIP() << "no pid namespace, or its ids cannot be steered";
  EXPECT_EQ(code, 0);
}

TEST(LinuxProcesses, AProcessOfAnotherUserIsAlive) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as a second user needs root";
  const pid_t owner = ::getpid();
  // As user nobody, the test's own (root) process refuses signal 0 with EPERM.
  const int code = inChild([owner] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 77;
    if (::kill(owner, 0) == 0 || errno != EPERM) return 5;
    LinuxProcesses p;
    if (!p.probe(owner)) return 3;
    if (!p.watchProcess(owner)->alive()) return 4;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "cannot become another user";
  EXPECT_EQ(code, 0);
}
