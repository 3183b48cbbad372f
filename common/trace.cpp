#include "common/trace.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace common {
namespace {

struct TraceState {
  bool fromEnvironment = [] {
    const char* value = std::getenv("WATCHPANE_TRACE");
    return value != nullptr && *value != '\0' && std::string_view(value) != "0";
  }();
  std::string program = "watchpane";
  TraceSink sink;
};

TraceState& state() {
  static TraceState s;
  return s;
}

}  // namespace

bool tracing() { return state().sink != nullptr || state().fromEnvironment; }

void setTraceProgram(std::string_view name) { state().program = std::string(name); }

void setTraceSink(TraceSink sink) { state().sink = std::move(sink); }

void trace(std::string_view area, std::string_view text) {
  TraceState& s = state();
  if (s.sink) {
    s.sink(area, text);
    return;
  }
  if (!s.fromEnvironment) return;
  std::string line;
  line.reserve(s.program.size() + area.size() + text.size() + 6);
  line.append(s.program).append(": ").append(area).append(": ").append(text).push_back('\n');
  // One write a line, so lines of one process never interleave with another's mid-line.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace common
