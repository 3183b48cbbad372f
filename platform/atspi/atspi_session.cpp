#include "platform/atspi/atspi_session.h"

#include <algorithm>

#include "platform/atspi/atspi_node.h"
#include "platform/atspi/atspi_requests.h"

namespace platform::linux_impl {

using namespace atspi_requests;

namespace {

// A probe's answer vouches for the application for this long, so that the requests that timed
// out together behind one slow answer do not each probe again.
constexpr auto kAnswerVouches = std::chrono::seconds(1);

}  // namespace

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
  Reply name = nameCall.wait();
  Reply version = versionCall.wait();
  DBusMessageIter nameValue;
  DBusMessageIter versionValue;
  if (propertyValue(name, nameValue) && propertyValue(version, versionValue) &&
      basicString(nameValue) == "GTK" && basicString(versionValue).rfind("4.", 0) == 0) {
    coordinateType_ = ATSPI_COORD_TYPE_WINDOW;
  }
}

void AtspiSession::noteTimeOut() {
  if (unresponsive) return;
  auto now = std::chrono::steady_clock::now();
  if (answeredAt_ != std::chrono::steady_clock::time_point{} && now - answeredAt_ < kAnswerVouches) return;
  // GetRole of the application object: cheap in every toolkit, and answered on the thread that
  // answers everything else, so a hung application does not answer it either.
  Reply reply = call(kRootPath, kAccessible, "GetRole", std::min(kProbeTimeoutMs, applicationTimeoutMs));
  if (reply.ok()) {
    answeredAt_ = std::chrono::steady_clock::now();
  } else {
    unresponsive = true;
  }
}

}  // namespace platform::linux_impl
