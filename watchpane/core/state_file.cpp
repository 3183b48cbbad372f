#include "watchpane/core/state_file.h"

#include <cmath>
#include <limits>

#include "common/trace.h"
#include "watchpane/core/overlay_state.h"

namespace watchpane {

namespace {

// A click location as a whole number, truncated toward zero and held within the 64-bit range.
int64_t truncatedCoordinate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(v));
}

// Whether the file holds text of the controller's that the overlay cannot read as an object
// (not JSON, JSON but not an object, nested beyond the bound): an object written in its place
// would keep none of it. A missing, empty or unreadable file, or one beyond the size bound, holds
// nothing the overlay could keep.
bool holdsTextNotAnObject(platform::Files& files, const std::string& path) {
  std::optional<std::string> bytes = files.readFileUpTo(path, kStateFileMaxBytes);
  if (!bytes || bytes->find_first_not_of(" \t\r\n") == std::string::npos) return false;
  return !common::parseJsonObject(*bytes, kStateFileMaxDepth);
}

}  // namespace

common::JsonObject readStateFile(platform::Files& files, const std::string& path) {
  std::optional<std::string> bytes = files.readFileUpTo(path, kStateFileMaxBytes);
  if (!bytes) return common::emptyObject();
  std::optional<common::JsonObject> object = common::parseJsonObject(*bytes, kStateFileMaxDepth);
  if (!object) return common::emptyObject();
  return std::move(*object);
}

bool writeStateFile(platform::Files& files, const common::JsonObject& object, const std::string& path) {
  // Looked at just before the write, so that text the controller put there since the tick's read
  // is kept as well.
  if (holdsTextNotAnObject(files, path)) {
    common::trace("state file", "holds text that is not a JSON object: left as it is, nothing written");
    return false;
  }
  return files.writeAtomically(path, common::writeJson(object, common::KeyOrder::AsStored));
}

int closeByPerson(platform::Files& files, common::JsonObject object, const std::string& path) {
  object["state"] = "done";
  object["closed_by"] = "human_close";
  object["step"] = "closed_by_person";
  writeStateFile(files, object, path);
  return 0;
}

void reportAnswer(OverlayState& overlay, const std::string& askId, const std::string& answer) {
  if (askId == overlay.lastAnsweredAskId || !overlay.answeredAskIds.insert(askId).second) return;
  overlay.lastAnsweredAskId = askId;
  const platform::Point click = overlay.process.personClick.lastPersonClickPoint;
  common::JsonObject line = common::emptyObject();
  line["answer"] = answer;
  line["ask"] = askId;
  line["x"] = truncatedCoordinate(click.x);
  line["y"] = truncatedCoordinate(click.y);
  overlay.platform().output.writeUnbuffered(common::writeJson(line, common::KeyOrder::Sorted) + "\n");
}

}  // namespace watchpane
