#include "watchpane/core/state_file_reader.h"

#include "watchpane/core/state_file.h"

namespace watchpane {

const common::JsonObject& StateFileReader::read(platform::Files& files, const std::string& path, double now) {
  if (watch_.needsRead(files, path, now)) last_ = readStateFile(files, path);
  return last_;
}

}  // namespace watchpane
