#pragma once
// The mark file as each tick reads it: opened again only when its stamp (inode, size,
// modification time) changed, or when the last read is a second old. The controller writes the
// file in place (truncate, then write), so two writes of the same length within one step of the
// file system's clock leave the same stamp; the read once a second catches those.
#include <optional>
#include <string>

#include "platform/system.h"

namespace watchpane::display {

class MarkFileReader {
 public:
  // What files.readFileUpTo(path, maxBytes) gives, read again only when it may have changed;
  // now is absolute time (seconds).
  const std::optional<std::string>& read(platform::Files& files, const std::string& path, size_t maxBytes,
                                         double now);

  // Longest a kept reading is trusted with an unchanged stamp.
  static constexpr double kFullReadEverySec = 1.0;

 private:
  bool read_ = false;
  std::optional<platform::FileStamp> stamp_;
  std::string path_;
  double readAt_ = 0;
  std::optional<std::string> text_;
};

}  // namespace watchpane::display
