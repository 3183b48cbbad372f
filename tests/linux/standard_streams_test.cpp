#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/standard_streams.h"

namespace {

bool sameFile(int fd, const struct stat& want) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == want.st_dev && st.st_ino == want.st_ino;
}

// In a child: closes the given descriptors, runs the guard, and opens one more file, which must
// not land on a standard number. The child's exit status is the number of failed checks.
int runGuardWithClosed(const std::vector<int>& closed) {
  pid_t child = ::fork();
  if (child == 0) {
    struct stat devNull {};
    struct stat before[3] {};
    for (int fd = 0; fd <= 2; ++fd) ::fstat(fd, &before[fd]);
    ::stat("/dev/null", &devNull);
    for (int fd : closed) ::close(fd);
    platform::linux_impl::guardStandardDescriptors();
    int failures = 0;
    for (int fd = 0; fd <= 2; ++fd) {
      bool wasClosed = false;
      for (int c : closed) wasClosed = wasClosed || c == fd;
      if (!sameFile(fd, wasClosed ? devNull : before[fd])) ++failures;
    }
    // Output still writes (into /dev/null when it was closed), so printing never fails.
    if (std::find(closed.begin(), closed.end(), 1) != closed.end() && ::write(1, "x", 1) != 1) ++failures;
    int next = ::open("/dev/null", O_RDONLY);
    if (next <= 2) ++failures;
    ::_exit(failures);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedDescriptorsGetDevNullAndOpenOnesAreLeftAlone) {
  for (const std::vector<int>& closed : {std::vector<int>{}, {1}, {0}, {2}, {0, 2}, {0, 1, 2}}) {
    SCOPED_TRACE(testing::PrintToString(closed));
    EXPECT_EQ(runGuardWithClosed(closed), 0);
  }
}

// Everything readable from the read end now.
std::string drain(int fd) {
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

TEST(NonBlockingLines, AFullReaderGetsEveryLineInOrderOnceItReadsAndNoWriteWaits) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  // Full before the first line: the test's own end, made non-blocking, takes what fits.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string page(4096, '.');
  std::string filling;
  for (ssize_t n; (n = ::write(fds[1], page.data(), page.size())) > 0;) filling.append(static_cast<size_t>(n), '.');
  ::fcntl(fds[1], F_SETFL, 0);  // blocking again: the lines must not rely on it

  platform::linux_impl::NonBlockingLines lines(fds[1]);
  const std::string big(200000, 'b');  // more than the pipe holds
  lines.write("first\n");
  lines.write(big + "\n");
  lines.write("last\n");
  EXPECT_EQ(lines.pendingBytes(), 6 + big.size() + 1 + 5);

  std::string read;
  for (int i = 0; i < 100 && (lines.pendingBytes() > 0 || read.size() < filling.size()); ++i) {
    read += drain(fds[0]);
    lines.writePending();
  }
  read += drain(fds[0]);
  EXPECT_EQ(lines.pendingBytes(), 0u);
  EXPECT_EQ(read, filling + "first\n" + big + "\nlast\n");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(NonBlockingLines, AReaderThatClosedItsEndDropsTheLinesAndKillsNothing) {
  pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    platform::linux_impl::ignoreBrokenPipes();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) ::_exit(2);
    platform::linux_impl::NonBlockingLines lines(fds[1]);
    lines.write("before\n");  // taken while the reader is there
    ::close(fds[0]);
    lines.write("after\n");
    lines.writePending();
    lines.write("later\n");
    ::_exit(lines.pendingBytes() == 0 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
