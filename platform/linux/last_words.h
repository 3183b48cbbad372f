#pragma once
// What a process still says on standard output when its display or compositor goes away and it
// must end at once (rowpeek's line: a controller waits for exactly one). Empty by default:
// nothing is said.
#include <string>

namespace platform::linux_impl {

// Sets the line; empty: nothing. Set before the connection can be lost, cleared once the
// process has said what it had to say.
void setLastWords(std::string line);

// Writes the line, if any, straight to descriptor 1, once; for the lost-connection paths only.
void sayLastWords();

}  // namespace platform::linux_impl
