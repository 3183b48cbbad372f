#include "platform/linux/linux_system.h"

#include "platform/linux/stop_requests.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::linux_impl {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The process's file-creation mask (read by setting it and putting it back; single-threaded).
mode_t currentUmask() {
  mode_t m = ::umask(077);
  ::umask(m);
  return m;
}

// Creates a file of a fresh, unpredictable short name in the folder, exclusively (O_EXCL: no
// link is followed and no one else's file is reused), readable by the owner only until the
// content is complete.
int createTemporary(int dirFd, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
      // The pool is not ready yet (early boot): a clock-based name is still created exclusively.
      timespec ts{};
      ::clock_gettime(CLOCK_MONOTONIC, &ts);
      uint64_t mix = static_cast<uint64_t>(ts.tv_nsec) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::getpid()) ^
                     static_cast<uint64_t>(attempt);
      std::memcpy(random, &mix, sizeof random);
    }
    name = ".wp";
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The permissions the replacement gets: those the file had, so the other side can still read it
// after the swap, and never more open than them. A link at the path is never followed to take
// them from a file someone else chose: one placed by another user (an overlay running as root,
// a link to a file of mode 0666) gives nothing writable by group or others. No set-id bits.
mode_t replacementMode(int dirFd, const std::string& base) {
  const mode_t fresh = 0666 & ~currentUmask();
  struct stat st {};
  if (::fstatat(dirFd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return fresh;
  if (S_ISREG(st.st_mode)) return st.st_mode & 0777;
  if (!S_ISLNK(st.st_mode)) return fresh;
  const bool placedByUs = st.st_uid == ::geteuid();
  struct stat target {};
  const mode_t linked =
      ::fstatat(dirFd, base.c_str(), &target, 0) == 0 && S_ISREG(target.st_mode) ? (target.st_mode & 0777) : fresh;
  return placedByUs ? linked : (linked & ~mode_t{022});
}

}  // namespace

std::optional<std::string> readRegularFile(const std::string& path, std::optional<size_t> limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Longer than the limit already: nothing is read (the loop below still stops a file that grows).
  if (limit && static_cast<uint64_t>(st.st_size) > *limit) {
    ::close(fd);
    return std::nullopt;
  }
  const size_t cap = limit ? *limit + 1 : std::numeric_limits<size_t>::max();
  std::string out;
  out.reserve(std::min(static_cast<size_t>(st.st_size), cap));
  char buf[65536];
  while (out.size() < cap) {
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, cap - out.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (limit && out.size() > *limit) return std::nullopt;
  return out;
}

std::optional<std::string> LinuxFiles::readWholeFile(const std::string& path) {
  return readRegularFile(path, std::nullopt);
}

std::optional<std::string> LinuxFiles::readFileUpTo(const std::string& path, size_t maxBytes) {
  return readRegularFile(path, maxBytes);
}

std::optional<double> LinuxFiles::modificationDate(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
}

std::optional<FileStamp> LinuxFiles::stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                   static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec),
                   static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
}

bool LinuxFiles::writeAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty() || path.back() == '/') return false;
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Everything is done relative to the folder, so the temporary's path is never longer than
  // the target's, and its name is short whatever the target's name is.
  // O_PATH: a folder that may be written and searched but not listed works as before.
  int dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  std::string tmp;
  int fd = createTemporary(dirFd, tmp);
  if (fd < 0) {
    ::close(dirFd);
    return false;
  }
  bool ok = writeAll(fd, bytes);
  if (ok) ::fchmod(fd, replacementMode(dirFd, base));
  // No fsync: the replacement is atomic for every reader without it, and a tick must not wait
  // for the disk (under load a sync takes from tens of milliseconds to seconds), least of all
  // before the pause it writes becomes visible.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::renameat(dirFd, tmp.c_str(), dirFd, base.c_str()) == 0;
  if (!ok) ::unlinkat(dirFd, tmp.c_str(), 0);
  ::close(dirFd);
  return ok;
}

std::string LinuxFiles::homeDirectory() {
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return {};
}

double LinuxClock::wallTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double LinuxClock::absoluteTime() { return wallTime() - kAbsoluteTimeEpochOffset; }

std::optional<char> processState(pid_t pid) {
  if (pid < 1) return std::nullopt;
  auto stat = readRegularFile("/proc/" + std::to_string(pid) + "/stat", 4096);
  if (!stat) return std::nullopt;
  // The state letter follows the name, which may itself hold ')' or spaces.
  size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 2 >= stat->size()) return std::nullopt;
  return (*stat)[close + 2];
}

bool LinuxProcesses::probe(pid_t pid) {
  // Another user's process (a controller running as root while the overlay runs as the
  // desktop's user) refuses the signal but is there.
  if (pid < 1 || (::kill(pid, 0) != 0 && errno != EPERM)) return false;
  // A zombie still answers signal 0 until its parent reaps it, which a dead controller's parent
  // may never do.
  std::optional<char> state = processState(pid);
  return !state || (*state != 'Z' && *state != 'X');
}

namespace {

class PidfdWatch : public ProcessWatch {
 public:
  explicit PidfdWatch(int fd) : fd_(fd) {}
  ~PidfdWatch() override { ::close(fd_); }
  // The descriptor turns readable when the process ends, reaped or not.
  bool alive() override {
    pollfd p{fd_, POLLIN, 0};
    int n = 0;
    while ((n = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    return n == 0;
  }

 private:
  int fd_;
};

class GoneWatch : public ProcessWatch {
 public:
  bool alive() override { return false; }
};

}  // namespace

std::unique_ptr<ProcessWatch> LinuxProcesses::watchProcess(pid_t pid) {
  if (pid < 1) return std::make_unique<GoneWatch>();
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return std::make_unique<PidfdWatch>(static_cast<int>(fd));
  }
  if (errno == ESRCH) return std::make_unique<GoneWatch>();
  return Processes::watchProcess(pid);
}

void LinuxProcesses::sleepMicroseconds(uint64_t microseconds) {
  timespec ts{static_cast<time_t>(microseconds / 1000000), static_cast<long>((microseconds % 1000000) * 1000)};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::optional<std::string> LinuxProcesses::environment(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

void LinuxProcesses::deferStopRequests() { deferStopSignals(); }

bool LinuxProcesses::stopRequested() { return stopSignalled(); }

void LinuxOutput::writeUnbuffered(std::string_view bytes) {
  // Anything already printed through the stream goes first.
  std::fflush(stdout);
  lines_.write(bytes);
}

void LinuxOutput::writePending() { lines_.writePending(); }

void LinuxOutput::print(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

void LinuxOutput::flush() { std::fflush(stdout); }

namespace {

struct LostDisplayOutcome {
  std::string line;
  int status = 0;
  bool set = false;
};

LostDisplayOutcome& lostDisplayOutcome() {
  static LostDisplayOutcome outcome;
  return outcome;
}

}  // namespace

void setLostDisplayOutcome(std::string line, int status) {
  lostDisplayOutcome() = {std::move(line), status, true};
}

void LinuxOutput::setOutcomeIfDisplayLost(std::string line, int status) {
  setLostDisplayOutcome(std::move(line), status);
}

void endForLostDisplay() {
  const LostDisplayOutcome& outcome = lostDisplayOutcome();
  if (!outcome.set) ::_exit(0);
  // Straight to the descriptor: nothing of the mode's own line was printed yet.
  writeAll(1, outcome.line);
  ::_exit(outcome.status);
}

}  // namespace platform::linux_impl
