#include "watchpane/core/state_file_reader.h"

#include "watchpane/core/state_file.h"

namespace watchpane {

const common::JsonObject& StateFileReader::read(platform::Files& files, const std::string& path) {
  std::optional<platform::FileStamp> now = files.stamp(path);
  if (now && stamp_ == now && path_ == path) return last_;
  // Stamped before the read: a change made while reading gives the next tick another stamp.
  last_ = readStateFile(files, path);
  stamp_ = now;
  path_ = path;
  return last_;
}

}  // namespace watchpane
