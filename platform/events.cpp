#include "platform/events.h"

namespace platform {

std::string_view provenanceName(Provenance provenance) {
  switch (provenance) {
    case Provenance::Person:
      return "person";
    case Provenance::RemotePerson:
      return "remote person";
    case Provenance::Software:
      return "software";
    case Provenance::Unknown:
      break;
  }
  return "unknown";
}

std::string describeOrigin(const InputOrigin& origin) {
  std::string text(provenanceName(origin.provenance));
  if (!origin.relay.empty()) text += " through " + origin.relay;
  if (!origin.reason.empty()) text += " (" + std::string(origin.reason) + ")";
  if (origin.sender) text += ", sent by " + std::to_string(*origin.sender);
  return text;
}

}  // namespace platform
