#pragma once
// Files, clocks, process probes, environment and standard output of a Linux process.
#include <optional>
#include <sys/types.h>
#include <string>

#include "platform/linux/standard_streams.h"
#include "platform/system.h"

namespace platform::linux_impl {

// Seconds between 1970-01-01 and 2001-01-01, the reference date of absolute time.
inline constexpr double kAbsoluteTimeEpochOffset = 978307200.0;

// Reads a regular file without ever waiting on another process (a FIFO with no writer, a
// device); anything but a regular file, or one longer than limit, reads as absent.
std::optional<std::string> readRegularFile(const std::string& path, std::optional<size_t> limit);

// The process's state letter as /proc/PID/stat gives it ('R', 'S', 'T' stopped, 'Z' zombie ...);
// nothing when the process does not exist or the file cannot be read.
std::optional<char> processState(pid_t pid);

// Ends the process because the display or compositor went away: writes the outcome line a mode
// set (setOutcomeIfDisplayLost) straight to standard output and exits with its status, else
// exits 0 silently. Safe from Xlib's I/O error handler, which must not return.
[[noreturn]] void endForLostDisplay();

// What endForLostDisplay writes and the status it exits with, for a process that must set it
// before its platform exists (rowpeek's line: a controller waits for exactly one).
void setLostDisplayOutcome(std::string line, int status);

class LinuxFiles : public Files {
 public:
  std::optional<std::string> readWholeFile(const std::string& path) override;
  std::optional<std::string> readFileUpTo(const std::string& path, size_t maxBytes) override;
  std::optional<double> modificationDate(const std::string& path) override;
  std::optional<FileStamp> stamp(const std::string& path) override;
  bool writeAtomically(const std::string& path, std::string_view bytes) override;
  std::string homeDirectory() override;
};

class LinuxClock : public Clock {
 public:
  double absoluteTime() override;
  double wallTime() override;
};

class LinuxProcesses : public Processes {
 public:
  bool probe(pid_t pid) override;
  // Through a process file descriptor (pidfd): the very process, whatever id the system hands
  // out later; probing the id only where the kernel has none.
  std::unique_ptr<ProcessWatch> watchProcess(pid_t pid) override;
  void sleepMicroseconds(uint64_t microseconds) override;
  std::optional<std::string> environment(const std::string& name) override;
  void deferStopRequests() override;
  bool stopRequested() override;
};

class LinuxOutput : public StandardOutput {
 public:
  void writeUnbuffered(std::string_view bytes) override;
  void writePending() override;
  void print(std::string_view bytes) override;
  void setOutcomeIfDisplayLost(std::string line, int status) override;
  void flush();

 private:
  NonBlockingLines lines_{1};  // standard output
};

}  // namespace platform::linux_impl
