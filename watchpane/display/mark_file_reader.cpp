#include "watchpane/display/mark_file_reader.h"

namespace watchpane::display {

const std::optional<std::string>& MarkFileReader::read(platform::Files& files, const std::string& path,
                                                       size_t maxBytes, double now) {
  if (watch_.needsRead(files, path, now)) text_ = files.readFileUpTo(path, maxBytes);
  return text_;
}

}  // namespace watchpane::display
