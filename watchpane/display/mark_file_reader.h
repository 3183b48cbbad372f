#pragma once
// The mark file as each tick reads it: opened again only when it may have changed.
#include <optional>
#include <string>

#include "platform/system.h"
#include "watchpane/files/file_watch.h"

namespace watchpane::display {

class MarkFileReader {
 public:
  // What files.readFileUpTo(path, maxBytes) gives, read again only when it may have changed;
  // now is absolute time (seconds).
  const std::optional<std::string>& read(platform::Files& files, const std::string& path, size_t maxBytes,
                                         double now);

  static constexpr double kFullReadEverySec = files::FileWatch::kFullReadEverySec;

 private:
  files::FileWatch watch_;
  std::optional<std::string> text_;
};

}  // namespace watchpane::display
