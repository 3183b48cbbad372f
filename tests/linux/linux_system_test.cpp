#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <signal.h>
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
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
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
  ::setenv("WP_TEST_VALUE", "x y", 1);
  EXPECT_EQ(p.environment("WP_TEST_VALUE"), "x y");
  EXPECT_EQ(p.environment("WP_TEST_ABSENT_VALUE"), std::nullopt);
}
