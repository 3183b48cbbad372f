#include "platform/linux/standard_streams.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::linux_impl {

namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

void guardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (isOpen(fd)) continue;
    // open takes the lowest free number, which is fd since the lower ones are open by now.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // Without /dev/null (a bare container) the root folder still holds the number: reads and
    // writes on it fail instead of reaching another file.
    if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void ignoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

NonBlockingLines::~NonBlockingLines() {
  if (own_ >= 0) ::close(own_);
}

void NonBlockingLines::chooseWay() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    way_ = Way::Gone;
    return;
  }
  if (S_ISSOCK(st.st_mode)) {
    way_ = Way::Socket;
    return;
  }
  // Regular files and devices like /dev/null take a write without waiting on anyone.
  if (!S_ISFIFO(st.st_mode) && !::isatty(fd_)) {
    way_ = Way::Direct;
    return;
  }
  // A description of its own for the same pipe or terminal, which may be non-blocking without
  // touching anyone else's.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  own_ = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own_ >= 0) {
    way_ = Way::Own;
  } else if (errno == ENXIO) {
    way_ = Way::Gone;  // a pipe whose reader has closed its end
  } else {
    // No /proc, or a pipe of another user's: ask before each write, and write no more than a
    // pipe with room always takes whole.
    way_ = Way::Polled;
  }
}

long NonBlockingLines::writeSome(const char* data, size_t size) {
  switch (way_) {
    case Way::Own:
      return ::write(own_, data, size);
    case Way::Socket:
      return ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    case Way::Polled: {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, 0) < 0) return -1;
      // Neither room nor an error (a reader gone shows as POLLERR, and the write then says so).
      if (p.revents == 0) {
        errno = EAGAIN;
        return -1;
      }
      return ::write(fd_, data, std::min(size, static_cast<size_t>(PIPE_BUF)));
    }
    case Way::Direct:
      return ::write(fd_, data, size);
    case Way::Unknown:
    case Way::Gone:
      break;
  }
  errno = EPIPE;
  return -1;
}

void NonBlockingLines::write(std::string_view bytes) {
  if (way_ == Way::Gone) return;
  queue_.append(bytes);
  writePending();
}

void NonBlockingLines::writePending() {
  if (queue_.empty()) return;
  if (way_ == Way::Unknown) chooseWay();
  while (!queue_.empty()) {
    const long n = writeSome(queue_.data(), queue_.size());
    if (n > 0) {
      queue_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Full for now: the rest waits for the next try.
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return;
    // The reader is gone (EPIPE) or the descriptor broken: nothing will ever arrive.
    queue_.clear();
    queue_.shrink_to_fit();
    way_ = Way::Gone;
    return;
  }
}

StandardErrorMuted::StandardErrorMuted() {
  std::fflush(stderr);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;  // nowhere to send it: the stream stays as it is
  saved_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0) ::dup2(null, 2);
  ::close(null);
}

StandardErrorMuted::~StandardErrorMuted() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, 2);
  ::close(saved_);
}

}  // namespace platform::linux_impl
