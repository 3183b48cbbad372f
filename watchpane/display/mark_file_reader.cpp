#include "watchpane/display/mark_file_reader.h"

namespace watchpane::display {

const std::optional<std::string>& MarkFileReader::read(platform::Files& files, const std::string& path,
                                                       size_t maxBytes, double now) {
  std::optional<platform::FileStamp> stamp = files.stamp(path);
  // A clock that went back counts as a second gone by.
  const bool fresh = now >= readAt_ && now - readAt_ < kFullReadEverySec;
  if (read_ && fresh && stamp == stamp_ && path == path_) return text_;
  // Stamped before the read: a write made while reading gives the next tick another stamp.
  text_ = files.readFileUpTo(path, maxBytes);
  stamp_ = stamp;
  path_ = path;
  readAt_ = now;
  read_ = true;
  return text_;
}

}  // namespace watchpane::display
