#pragma once
// Whether a file read before may have changed: its stamp (inode, size, modification time)
// differs, or the last read is a second old. The stamp alone misses a write in place of the same
// length within one step of the file system's clock (the example controller writes its files in
// place: truncate, then write); the read once a second catches those.
#include <optional>
#include <string>

#include "platform/system.h"

namespace watchpane::files {

class FileWatch {
 public:
  // True when path must be read again; the caller then reads it. now is absolute time (seconds).
  bool needsRead(platform::Files& files, const std::string& path, double now);

  // Longest a kept reading is trusted with an unchanged stamp.
  static constexpr double kFullReadEverySec = 1.0;

  // The stamp the last needsRead took: nothing when the file could not be stamped.
  const std::optional<platform::FileStamp>& stamp() const { return stamp_; }

 private:
  bool read_ = false;
  std::optional<platform::FileStamp> stamp_;
  std::string path_;
  double readAt_ = 0;
};

}  // namespace watchpane::files
