#include "watchpane/files/file_watch.h"

namespace watchpane::files {

bool FileWatch::needsRead(platform::Files& files, const std::string& path, double now) {
  std::optional<platform::FileStamp> stamp = files.stamp(path);
  // A clock that went back counts as a second gone by.
  const bool fresh = now >= readAt_ && now - readAt_ < kFullReadEverySec;
  if (read_ && fresh && stamp == stamp_ && path == path_) return false;
  // Stamped before the read: a write made while reading gives the next tick another stamp.
  stamp_ = stamp;
  path_ = path;
  readAt_ = now;
  read_ = true;
  return true;
}

}  // namespace watchpane::files
