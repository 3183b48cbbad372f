#include "platform/atspi/atspi_session.h"

#include <algorithm>

#include "platform/atspi/atspi_node.h"
#include "platform/atspi/atspi_requests.h"

namespace platform::linux_impl {

using namespace atspi_requests;

std::shared_ptr<AtspiNode> AtspiSession::node(const std::string& path) {
  auto& slot = nodes_[path];
  if (auto existing = slot.lock()) return existing;
  auto made = std::make_shared<AtspiNode>(shared_from_this(), path, false);
  slot = made;
  return made;
}

std::shared_ptr<AtspiNode> AtspiSession::application() {
  auto& slot = nodes_[kRootPath];
  if (auto existing = slot.lock(); existing && existing->isApplication()) return existing;
  auto made = std::make_shared<AtspiNode>(shared_from_this(), kRootPath, true);
  slot = made;
  return made;
}

void AtspiSession::connectDirectly(int timeoutMs) {
  if (direct_ != nullptr || busName_.empty()) return;
  bool timedOut = false;
  direct_ = bus_.openDirect(busName_, pid_, timeoutMs, timedOut);
  if (timedOut) {
    unresponsive = true;
    return;
  }
  // GTK 4 has no screen coordinates: it answers a request for them with positions relative to
  // the window, and writes a warning to its error output for each one. Relative to the window
  // is what it is asked for then: the same numbers, without the warnings.
  PendingCall nameCall = send(kRootPath, kProperties, "Get", timeoutMs, appendProperty, &kToolkitName);
  PendingCall versionCall = send(kRootPath, kProperties, "Get", timeoutMs, appendProperty, &kToolkitVersion);
  Reply name = await(nameCall, timeoutMs);
  Reply version = await(versionCall, timeoutMs);
  DBusMessageIter nameValue;
  DBusMessageIter versionValue;
  if (propertyValue(name, nameValue) && propertyValue(version, versionValue) &&
      basicString(nameValue) == "GTK" && basicString(versionValue).rfind("4.", 0) == 0) {
    coordinateType_ = ATSPI_COORD_TYPE_WINDOW;
  }
}

Reply AtspiSession::await(PendingCall& call, int timeoutMs) {
  if (unresponsive) {
    call = PendingCall();
    return {CallStatus::TimedOut, nullptr};
  }
  bool stopped = false;
  Reply reply = awaitAnswer(call, pid_, timeoutMs, answers_.get(), stopped);
  if (stopped) unresponsive = true;
  return reply;
}

}  // namespace platform::linux_impl
