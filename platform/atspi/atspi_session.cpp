#include "platform/atspi/atspi_session.h"

#include <algorithm>
#include <cstdlib>

#include "common/trace.h"
#include "platform/atspi/atspi_node.h"
#include "platform/atspi/atspi_requests.h"
#include "platform/linux/linux_system.h"

namespace platform::linux_impl {

using namespace atspi_requests;

namespace {

// How far up the process tree a started process is looked for (a sandbox launcher between the
// application and its web process adds a level or two).
constexpr int kMaxGenerations = 4;

pid_t parentOf(pid_t pid) {
  auto stat = readRegularFile("/proc/" + std::to_string(pid) + "/stat", 4096);
  if (!stat) return 0;
  // The parent's id follows the state letter after the name, which may itself hold ')'.
  size_t close = stat->rfind(')');
  if (close == std::string::npos || close + 4 >= stat->size()) return 0;
  long parent = std::strtol(stat->c_str() + close + 4, nullptr, 10);
  return parent > 0 && parent <= 0x7fffffff ? static_cast<pid_t>(parent) : 0;
}

bool startedBy(pid_t pid, pid_t ancestor) {
  for (int generation = 0; generation < kMaxGenerations && pid > 1; ++generation) {
    pid = parentOf(pid);
    if (pid == ancestor) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<AtspiNode> AtspiSession::referenced(const std::string& busName, const std::string& path) {
  if (busName == busName_) return node(path);
  auto [slot, fresh] = embedded_.try_emplace(busName);
  if (fresh && !unresponsive) {
    pid_t peer = bus_.processOf(busName, kLookupTimeoutMs);
    if (peer > 0 && (peer == pid_ || startedBy(peer, pid_))) {
      slot->second = std::make_shared<AtspiSession>(bus_, busName, peer);
      slot->second->applicationTimeoutMs = applicationTimeoutMs;
      slot->second->readDeadline = readDeadline;
      slot->second->embedded = embedded || peer != pid_;
      slot->second->connectDirectly(kLookupTimeoutMs);
    }
  }
  return slot->second ? slot->second->node(path) : nullptr;
}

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
    common::trace("accessibility", "process " + std::to_string(pid_) + " (" + busName_ + ") does not answer");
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
    unallocatedHidden_ = true;
  }
}

void AtspiSession::setReadDeadline(std::chrono::steady_clock::time_point deadline) {
  readDeadline = deadline;
  for (auto& [name, session] : embedded_) {
    if (session) session->setReadDeadline(deadline);
  }
}

Reply AtspiSession::await(PendingCall& call, int timeoutMs) {
  if (readDeadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*readDeadline - std::chrono::steady_clock::now());
    timeoutMs = static_cast<int>(std::min<long long>(timeoutMs, std::max<long long>(0, left.count())));
  }
  if (unresponsive || timeoutMs <= 0) {
    call = PendingCall();
    return {CallStatus::TimedOut, nullptr};
  }
  bool stopped = false;
  Reply reply = awaitAnswer(call, pid_, timeoutMs, answers_.get(), stopped);
  if (stopped) {
    unresponsive = true;
    common::trace("accessibility", "process " + std::to_string(pid_) + " (" + busName_ +
                                       ") stopped answering: its later reads are given up");
  }
  return reply;
}

}  // namespace platform::linux_impl
