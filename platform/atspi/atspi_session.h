#pragma once
// One application's accessible objects as a reading session: the bus name and process, a direct
// connection where the application offers one, the objects read so far, and whether the
// application still answers.
#include "platform/atspi/atspi_bus.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>

namespace platform::linux_impl {

class AtspiNode;

// One application element and everything read through it. Objects read through one
// application element share what was read; a new application element reads afresh.
class AtspiSession : public std::enable_shared_from_this<AtspiSession> {
 public:
  AtspiSession(AtspiBus& bus, std::string busName, pid_t pid) : bus_(bus), busName_(std::move(busName)), pid_(pid) {}
  ~AtspiSession() { AtspiBus::closeDirect(direct_); }
  AtspiSession(const AtspiSession&) = delete;
  AtspiSession& operator=(const AtspiSession&) = delete;

  // Goes straight to the application from now on when it offers a connection of its own.
  // An application that does not answer this first, cheap request is not answering at all.
  // Also learns which coordinates to ask the toolkit for.
  void connectDirectly(int timeoutMs);
  // The coordinate type of extents requests (an ATSPI_COORD_TYPE_ value).
  const uint32_t& coordinateType() const { return coordinateType_; }
  // GTK 4 says "visible" of every widget and "showing" of none: a widget it shows not has no
  // size at all (a stack's or a notebook's other pages), which is how it is told apart.
  bool unallocatedHidden() const { return unallocatedHidden_; }
  // A request to an object of the application, directly where connected so.
  PendingCall send(const std::string& path, const char* interface, const char* method, int timeoutMs,
                   void (*append)(DBusMessageIter&, const void*) = nullptr, const void* context = nullptr) {
    return bus_.send({busName_, path, interface, method, direct_, answers_}, timeoutMs, append, context);
  }
  Reply call(const std::string& path, const char* interface, const char* method, int timeoutMs,
             void (*append)(DBusMessageIter&, const void*) = nullptr, const void* context = nullptr) {
    PendingCall pending = send(path, interface, method, timeoutMs, append, context);
    return await(pending, timeoutMs);
  }
  // The answer to a call sent to the application (see awaitAnswer). Once the application has
  // stopped answering it counts as unresponsive, and every later read fails at once. Past the
  // read deadline no read waits either, though the application is not taken for stopped.
  Reply await(PendingCall& call, int timeoutMs);
  // From `deadline` on, reads of this session and of the sessions it embeds give nothing at once.
  void setReadDeadline(std::chrono::steady_clock::time_point deadline);

  const std::string& busName() const { return busName_; }
  pid_t pid() const { return pid_; }

  // The same object for the same path while anyone holds it.
  std::shared_ptr<AtspiNode> node(const std::string& path);
  // The application object itself (the registry's root object of the bus name).
  std::shared_ptr<AtspiNode> application();
  // The object a reference names: one of this application's, or one that a process the
  // application started serves for it (a web view's content, served by its web process and
  // embedded here). Nothing for any other process's objects: a reference is the application's
  // word, the bus's record of the peer's process is checked.
  std::shared_ptr<AtspiNode> referenced(const std::string& busName, const std::string& path);

  // Time-out of calls on the application object; other objects keep the default, except while
  // an attribute of the application itself is read (its windows, its open menus): the reads
  // behind that answer are bounded by the application's time-out too.
  int applicationTimeoutMs = kDefaultTimeoutMs;
  int readingApplication = 0;
  bool unresponsive = false;
  std::optional<std::chrono::steady_clock::time_point> readDeadline;
  // Serves objects embedded in another application's (a web view's web process).
  bool embedded = false;

  static constexpr int kDefaultTimeoutMs = 6000;
  // Finding the process that serves objects embedded in the application, and connecting to it,
  // waits at most this.
  static constexpr int kLookupTimeoutMs = 1500;
  // How many siblings after the one being read are asked for at the same time.
  static constexpr size_t kLookahead = 48;
  // Children lists up to this length are read in one GetChildren; longer ones by index.
  static constexpr size_t kWholeListLength = 128;

 private:
  AtspiBus& bus_;
  std::string busName_;
  pid_t pid_;
  std::unordered_map<std::string, std::weak_ptr<AtspiNode>> nodes_;
  std::shared_ptr<AnswerClock> answers_ = std::make_shared<AnswerClock>();
  // Sessions of processes the application started, by bus name; null for a refused name.
  std::unordered_map<std::string, std::shared_ptr<AtspiSession>> embedded_;
  DBusConnection* direct_ = nullptr;
  uint32_t coordinateType_ = 0;  // screen
  bool unallocatedHidden_ = false;
};

}  // namespace platform::linux_impl
