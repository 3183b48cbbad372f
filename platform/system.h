#pragma once
// Files, clocks, process probes, the environment and standard output.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// What tells one version of a file from another without reading it: a file replaced (a new
// inode), grown or shrunk, or written at another moment has another stamp.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSec = 0;
  int64_t modifiedNsec = 0;
  double modified = 0;  // the same time as modificationDate gives it
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class Files {
 public:
  virtual ~Files() = default;
  // The whole file as bytes; nothing when missing, unreadable or not a regular file (a FIFO or
  // a device is never waited on).
  virtual std::optional<std::string> readWholeFile(const std::string& path) = 0;
  // As readWholeFile, but a file longer than maxBytes is unreadable: its cost stays bounded.
  virtual std::optional<std::string> readFileUpTo(const std::string& path, size_t maxBytes) = 0;
  // Modification date in wall time (seconds since 1970); nothing when it cannot be read.
  virtual std::optional<double> modificationDate(const std::string& path) = 0;
  // The file's stamp; nothing when it cannot be read or is not a regular file.
  virtual std::optional<FileStamp> stamp(const std::string& path) = 0;
  // Replaces the file in one step; false on any failure (the target is then unchanged).
  virtual bool writeAtomically(const std::string& path, std::string_view bytes) = 0;
  // The user's home folder; empty when unknown.
  virtual std::string homeDirectory() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 2001-01-01 00:00:00 UTC (input and hold timing).
  virtual double absoluteTime() = 0;
  // Seconds since 1970 (every time compared with files).
  virtual double wallTime() = 0;
};

// One process, followed from the moment the watch was made: a process that later gets the same
// id after it ended is not it.
class ProcessWatch {
 public:
  virtual ~ProcessWatch() = default;
  // False once the process has ended (a zombie, ended but not yet reaped, included).
  virtual bool alive() = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Whether the process exists and has not ended: a zombie counts as gone; one that belongs to
  // another user (which signal 0 may not reach) counts as there.
  virtual bool probe(pid_t pid) = 0;
  // Follows the process that has the id now; where the system cannot hold on to one process,
  // the watch probes the id.
  virtual std::unique_ptr<ProcessWatch> watchProcess(pid_t pid) {
    struct ByProbe : ProcessWatch {
      ByProbe(Processes& p, pid_t id) : processes(p), pid(id) {}
      bool alive() override { return processes.probe(pid); }
      Processes& processes;
      pid_t pid;
    };
    return std::make_unique<ByProbe>(*this, pid);
  }
  virtual void sleepMicroseconds(uint64_t microseconds) = 0;
  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // From now on a request to end (SIGTERM, SIGINT, SIGHUP) no longer ends the process at once:
  // stopRequested says it came, so the process ends in its own orderly way.
  virtual void deferStopRequests() = 0;
  virtual bool stopRequested() = 0;
};

class StandardOutput {
 public:
  virtual ~StandardOutput() = default;
  // One write straight to the descriptor, not through a buffered stream, never waiting on the
  // reader: what it cannot take now waits, in order, for writePending; a reader that is gone
  // drops it.
  virtual void writeUnbuffered(std::string_view bytes) = 0;
  // Writes what earlier writes left waiting, as far as the reader takes it now.
  virtual void writePending() = 0;
  // Through the ordinary buffered stream, flushed before the process ends.
  virtual void print(std::string_view bytes) = 0;
  // The line a one-shot mode ends with, and its exit status, should the display or compositor
  // go away before the mode prints its own: the outcome with nothing known, never silence.
  // Without one, a lost display ends the process silently with status 0.
  virtual void setOutcomeIfDisplayLost(std::string line, int status) {
    (void)line;
    (void)status;
  }
};

}  // namespace platform
