#include "platform/linux/last_words.h"

#include <cerrno>
#include <unistd.h>

namespace platform::linux_impl {

namespace {

std::string& words() {
  static std::string line;
  return line;
}

}  // namespace

void setLastWords(std::string line) { words() = std::move(line); }

void sayLastWords() {
  std::string line;
  line.swap(words());
  // Plain write(2): the process ends right after, so nothing may wait on the reader for long,
  // and a reader that is gone only loses the line.
  for (size_t at = 0; at < line.size();) {
    ssize_t n = ::write(1, line.data() + at, line.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
}

}  // namespace platform::linux_impl
