#pragma once
// Files, clocks, process probes, the environment and standard output.
#include <cstddef>
#include <cstdint>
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

class Processes {
 public:
  virtual ~Processes() = default;
  // Sends signal 0: true when the probe succeeded (the process exists and may be signalled) and
  // the process has not ended: a zombie, ended but not yet reaped by its parent, counts as gone.
  virtual bool probe(pid_t pid) = 0;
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
};

}  // namespace platform
