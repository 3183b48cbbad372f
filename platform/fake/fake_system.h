#pragma once
// Clocks, files, processes and standard output the test controls and reads back.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

// Wall time = absolute time + kWallOffset unless the test moves one of them alone.
inline constexpr double kWallOffset = 978307200.0;

class FakeClock : public Clock {
 public:
  double absoluteTime() override { return absolute_; }
  double wallTime() override { return absolute_ + wallOffset_; }
  void setAbsolute(double t) { absolute_ = t; }
  void advance(double seconds) { absolute_ += seconds; }
  // Moves wall time against absolute time (a clock set back or forward).
  void setWallOffset(double offset) { wallOffset_ = offset; }

 private:
  double absolute_ = 800000000.0;  // some time in 2026
  double wallOffset_ = kWallOffset;
};

class FakeFiles : public Files {
 public:
  explicit FakeFiles(FakeClock& clock) : clock_(clock) {}

  std::optional<std::string> readWholeFile(const std::string& path) override;
  std::optional<std::string> readFileUpTo(const std::string& path, size_t maxBytes) override;
  std::optional<double> modificationDate(const std::string& path) override;
  // Every put and write makes a new file, as a rename does: its own inode.
  std::optional<FileStamp> stamp(const std::string& path) override;
  bool writeAtomically(const std::string& path, std::string_view bytes) override;
  std::string homeDirectory() override { return home; }

  // Test side: put a file (modification date now unless given), remove it, look at it.
  void put(const std::string& path, std::string bytes, std::optional<double> modifiedWall = std::nullopt);
  void remove(const std::string& path);
  // A write in place (truncate, then write) that a coarse file-system clock does not see: the
  // inode and modification date stay; only the bytes (and so perhaps the size) change.
  void overwriteInPlace(const std::string& path, std::string bytes);
  std::optional<std::string> contents(const std::string& path) const;
  void setModificationDate(const std::string& path, double wall);

  std::string home = "/home/person";
  bool failWrites = false;      // every write fails, nothing changes
  int writeCount = 0;           // successful atomic writes
  int reads = 0;                // reads of a file's contents, found or not
  std::vector<std::string> writtenPaths;  // every attempted write, in order

 private:
  struct File {
    std::string bytes;
    double modified = 0;
    uint64_t inode = 0;
  };
  uint64_t nextInode_ = 1;
  FakeClock& clock_;
  std::map<std::string, File> files_;
};

class FakeProcesses : public Processes {
 public:
  explicit FakeProcesses(FakeClock& clock) : clock_(clock) {}
  bool probe(pid_t pid) override { return alive.count(pid) > 0; }
  void sleepMicroseconds(uint64_t us) override;
  std::optional<std::string> environment(const std::string& name) override;
  void deferStopRequests() override { stopsDeferred = true; }
  bool stopRequested() override { return stopsDeferred && stopSent; }

  std::set<pid_t> alive;
  bool stopsDeferred = false;
  bool stopSent = false;  // test side: SIGTERM or its like came
  std::map<std::string, std::string> env;
  std::vector<uint64_t> sleeps;  // every sleep, in microseconds

 private:
  FakeClock& clock_;
};

class FakeOutput : public StandardOutput {
 public:
  void writeUnbuffered(std::string_view bytes) override { unbufferedWrites.emplace_back(bytes); }
  void writePending() override { ++pendingWrites; }
  void print(std::string_view bytes) override { printed += bytes; }

  std::vector<std::string> unbufferedWrites;  // one entry per write
  int pendingWrites = 0;                       // calls of writePending
  std::string printed;
};

}  // namespace platform::fake
