#pragma once
// The state file as each tick reads it, parsed again only when the file changed: a controller
// that writes rarely leaves most ticks a stat instead of a parse.
#include <optional>
#include <string>

#include "common/json.h"
#include "platform/system.h"

namespace watchpane {

class StateFileReader {
 public:
  // What readStateFile gives for the path. The last parse is kept while the file's stamp (its
  // inode, size and modification time) stays the same; the controller's atomic rewrite makes a
  // new inode, and any write in place changes the modification time.
  const common::JsonObject& read(platform::Files& files, const std::string& path);

 private:
  std::optional<platform::FileStamp> stamp_;
  std::string path_;
  common::JsonObject last_ = common::emptyObject();
};

}  // namespace watchpane
