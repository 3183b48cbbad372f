#pragma once
// The state file as each tick reads it, parsed again only when it may have changed: a controller
// that writes rarely leaves most ticks a stat instead of a parse.
#include <optional>
#include <string>

#include "common/json.h"
#include "platform/system.h"
#include "watchpane/files/file_watch.h"

namespace watchpane {

class StateFileReader {
 public:
  // What readStateFile gives for the path; the last parse is kept while FileWatch says the file
  // has not changed. now is absolute time (seconds).
  const common::JsonObject& read(platform::Files& files, const std::string& path, double now);
  // The file's stamp as the last read took it.
  const std::optional<platform::FileStamp>& stamp() const { return watch_.stamp(); }

 private:
  files::FileWatch watch_;
  common::JsonObject last_ = common::emptyObject();
};

}  // namespace watchpane
