#pragma once
// The accessible objects of one application, read through as few round trips as possible: the
// basic data of an object (name, description, child count, role, extents, children) is asked
// for with four calls sent together, for the object and the siblings that follow it, and each
// answer is kept, so a walk reads every object once and waits for the application, not for
// each request in turn.
#include "platform/linux/atspi_bus.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/accessibility.h"

namespace platform::linux_impl {

class AtspiNode;

// One application element and everything read through it. Objects read through one
// application element share what was read; a new application element reads afresh.
class AtspiSession : public std::enable_shared_from_this<AtspiSession> {
 public:
  AtspiSession(AtspiBus& bus, std::string busName, pid_t pid) : bus_(bus), busName_(std::move(busName)), pid_(pid) {}

  AtspiBus& bus() { return bus_; }
  const std::string& busName() const { return busName_; }
  pid_t pid() const { return pid_; }

  // The same object for the same path while anyone holds it.
  std::shared_ptr<AtspiNode> node(const std::string& path);
  // The application object itself (the registry's root object of the bus name).
  std::shared_ptr<AtspiNode> application();

  // Time-out of calls on the application object; other objects keep the default, except while
  // an attribute of the application itself is read (its windows, its open menus): the reads
  // behind that answer are bounded by the application's time-out too.
  int applicationTimeoutMs = kDefaultTimeoutMs;
  int readingApplication = 0;
  // After one call timed out, the application is not answering: later reads fail at once
  // rather than each waiting out its own time-out.
  bool unresponsive = false;

  static constexpr int kDefaultTimeoutMs = 6000;
  // How many siblings after the one being read are asked for at the same time.
  static constexpr size_t kLookahead = 48;

 private:
  AtspiBus& bus_;
  std::string busName_;
  pid_t pid_;
  std::unordered_map<std::string, std::weak_ptr<AtspiNode>> nodes_;
};

struct NodeData {
  std::string name;
  std::string description;
  std::optional<uint32_t> role;
  std::optional<Rect> extents;
  std::vector<std::shared_ptr<AtspiNode>> children;
};

class AtspiNode : public ElementRef, public std::enable_shared_from_this<AtspiNode> {
 public:
  AtspiNode(std::shared_ptr<AtspiSession> session, std::string path, bool isApplication)
      : session_(std::move(session)), path_(std::move(path)), isApplication_(isApplication) {}

  AtspiSession& session() { return *session_; }
  const std::shared_ptr<AtspiSession>& sessionPtr() { return session_; }
  const std::string& path() const { return path_; }
  bool isApplication() const { return isApplication_; }
  std::shared_ptr<AtspiNode> parent() const { return parent_.lock(); }

  // The basic data, or the error that kept it from being read.
  const NodeData* data(AXError& error);
  // Sends the basic requests if not yet sent (no wait).
  void request();

  // Read when wanted, one call each, then kept.
  std::optional<uint64_t> states();
  std::optional<std::string> textContents();
  std::optional<double> currentValue();
  // Not kept: a component's focus request.
  bool grabFocus();

 private:
  int timeoutMs() const;
  void noteFailure(CallStatus status);
  void requestWithSiblings();

  std::shared_ptr<AtspiSession> session_;
  std::string path_;
  bool isApplication_;
  std::weak_ptr<AtspiNode> parent_;
  size_t indexInParent_ = 0;

  bool requested_ = false;
  bool fetched_ = false;
  AXError error_ = AXError::Success;
  PendingCall properties_, role_, extents_, children_;
  NodeData data_;
  std::optional<std::optional<uint64_t>> states_;
  std::optional<std::optional<std::string>> text_;
  std::optional<std::optional<double>> value_;
};

}  // namespace platform::linux_impl
