#pragma once
// The decisions the programs take (an input's provenance and why, where a surface went, why the
// chat reader kept or left an element, which service did not answer), written to standard error
// when WATCHPANE_TRACE is set to anything but "" or "0"; nothing otherwise.
#include <functional>
#include <string_view>

namespace common {

// Whether tracing is on (read once from the environment, or set by setTraceSink).
bool tracing();

// One line "<program>: <area>: <text>" on standard error, only when tracing.
void trace(std::string_view area, std::string_view text);

// The name that begins each line; each program sets it once in main.
void setTraceProgram(std::string_view name);

// Tests take the lines themselves; an empty sink goes back to the environment's switch.
using TraceSink = std::function<void(std::string_view area, std::string_view text)>;
void setTraceSink(TraceSink sink);

}  // namespace common
