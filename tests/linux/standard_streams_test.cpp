#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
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

}  // namespace
