#pragma once
// The state file shared with the controller, and the answers written back on standard output.
#include <cstddef>
#include <string>

#include "common/json.h"
#include "platform/system.h"

namespace watchpane {

struct OverlayState;

// A larger file reads as unreadable: what a tick does with the controller's text stays bounded.
inline constexpr size_t kStateFileMaxBytes = size_t{1} << 20;

// Nesting a state file may have: far beyond what any controller writes, so that a deep value of
// the controller's never makes the file read as empty (and a pause written then drop its keys),
// and within what a tick's copies of the document take on the stack.
inline constexpr int kStateFileMaxDepth = 4096;

// The file's object; an empty object when missing, unreadable, larger than kStateFileMaxBytes,
// nested deeper than kStateFileMaxDepth, malformed or not an object.
common::JsonObject readStateFile(platform::Files& files, const std::string& path);
// Compact, keys in their stored order, atomic; true when the file now holds it. A file that
// holds text which is not a JSON object (within the bounds above) is the controller's and is
// never replaced: nothing is written and the result is false. Most callers ignore failures: the
// next tick reads the file as it really is.
bool writeStateFile(platform::Files& files, const common::JsonObject& object, const std::string& path);
// Marks the run closed by the person and returns the exit status 0, written or not.
int closeByPerson(platform::Files& files, common::JsonObject object, const std::string& path);
// Writes one answer line for the ask id, at most once per id.
void reportAnswer(OverlayState& overlay, const std::string& askId, const std::string& answer);

}  // namespace watchpane
