#pragma once
// The accessibility bus: finding it without starting anything, the trust check, and method calls
// kept in flight on libatspi's connection.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include <dbus/dbus.h>

#include "platform/diagnostics.h"

namespace platform::linux_impl {

// A private connection to the bus at `address`, registered, that never ends the process when the
// bus goes; null when it cannot be had. The caller closes and releases it.
DBusConnection* openPrivateBus(const std::string& address);

// How a call ended; Pending: not yet (see PendingCall::waitAtMost).
enum class CallStatus { Ok, TimedOut, Gone, Failed, Pending };

// A reply that owns its message.
class Reply {
 public:
  Reply() = default;
  Reply(CallStatus status, DBusMessage* message) : status_(status), message_(message) {}
  Reply(Reply&& other) noexcept : status_(other.status_), message_(other.message_) { other.message_ = nullptr; }
  Reply& operator=(Reply&& other) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();
  CallStatus status() const { return status_; }
  bool ok() const { return status_ == CallStatus::Ok && message_ != nullptr; }
  // The first argument; valid while the reply lives.
  bool firstArgument(DBusMessageIter& iter) const;

 private:
  CallStatus status_ = CallStatus::Failed;
  DBusMessage* message_ = nullptr;
};

// A call on its way: its reply is read once, when wanted.
class PendingCall {
 public:
  PendingCall() = default;
  PendingCall(DBusPendingCall* pending, DBusConnection* connection) : pending_(pending), connection_(connection) {}
  PendingCall(PendingCall&& other) noexcept : pending_(other.pending_), connection_(other.connection_) {
    other.pending_ = nullptr;
  }
  PendingCall& operator=(PendingCall&& other) noexcept;
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall();
  bool sent() const { return pending_ != nullptr; }
  // Waits for the reply (or the call's time-out).
  Reply wait();
  // Waits at most maxMs for the reply, reading and dispatching what arrives meanwhile, as
  // libatspi's own calls wait; a reply of status Pending when none came, the call still on its
  // way. The call's own time-out is not applied here.
  Reply waitAtMost(int maxMs);

 private:
  Reply take();

  DBusPendingCall* pending_ = nullptr;
  DBusConnection* connection_ = nullptr;
};

// An application answers its requests in order, each in well under a millisecond to a few: one
// that has answered nothing for this long while asked has stopped answering.
inline constexpr int kQuietLimitMs = 1000;

// When an application last answered any of the calls that carry this clock.
struct AnswerClock {
  std::chrono::steady_clock::time_point last{};
};

// The answer of an application's process to a call, waited for at most timeoutMs, and no longer
// once the application has stopped answering: its process stopped (SIGSTOP), ended or a zombie,
// or kQuietLimitMs without an answer to this call or, with a clock, to any call of the
// application's. stoppedAnswering says it gave up for that reason rather than at timeoutMs. The
// call is dropped when no answer came.
Reply awaitAnswer(PendingCall& call, pid_t pid, int timeoutMs, const AnswerClock* answers, bool& stoppedAnswering);

class AtspiBus {
 public:
  // Where the accessibility bus is said to be, in the order connect() looks: AT_SPI_BUS_ADDRESS,
  // the address the session announces (`announced`, may be empty: X's root window AT_SPI_BUS),
  // org.a11y.Bus on the session bus
  // asked without auto-start. Starts nothing and does not check that the bus answers.
  struct Location {
    AccessibilityBusSource source = AccessibilityBusSource::NotFound;
    std::string address;
  };
  static Location locate(const std::function<std::string()>& announced);
  // Whether a bus takes a connection at `address`, and whether the registry on it answers a
  // ping; starts nothing.
  struct Probe {
    bool busAnswers = false;
    bool registryAnswers = false;
  };
  static Probe probe(const std::string& address);
  static bool registryAnswers(const std::string& address) { return probe(address).registryAnswers; }
  // The session's org.a11y.Status IsEnabled switch, read (never written) from org.a11y.Bus on
  // the session bus without starting it; nothing when there is no answer.
  static std::optional<bool> statusSwitch();
  // Whether DBUS_SESSION_BUS_ADDRESS is set and a bus takes a connection there; starts nothing.
  static SessionBusState sessionBus();

  // The bus when an accessibility bus is already running and its registry answers: its address
  // from AT_SPI_BUS_ADDRESS, the root window's AT_SPI_BUS, or org.a11y.Bus on the session bus
  // asked without auto-start. Starts no process; libatspi is initialised only once the bus is
  // known to answer, since it ends the process when it cannot reach one. Nothing otherwise.
  static std::unique_ptr<AtspiBus> connect(const std::function<std::string()>& announced);

  // A method call with the given arguments appended by `append`; not sent when the message
  // cannot be made.
  struct Call {
    std::string destination;
    std::string path;
    const char* interface = nullptr;
    const char* method = nullptr;
    // A direct connection to the application (see openDirect); the bus when null.
    DBusConnection* connection = nullptr;
    // Set to the time of the answer when it comes.
    std::shared_ptr<AnswerClock> answers = nullptr;
  };
  PendingCall send(const Call& call, int timeoutMs, void (*append)(DBusMessageIter&, const void*) = nullptr,
                   const void* context = nullptr);
  Reply call(const Call& call, int timeoutMs, void (*append)(DBusMessageIter&, const void*) = nullptr,
             const void* context = nullptr) {
    return send(call, timeoutMs, append, context).wait();
  }

  // (bus name, object path) of every application the registry lists.
  std::vector<std::pair<std::string, std::string>> applications(int timeoutMs);
  // A connection of our own straight to the application, as libatspi makes one: its requests
  // then skip the bus daemon's hop. Only when the application offers one
  // (GetApplicationBusAddress) and the process at the other end is the application's own;
  // nullptr otherwise, with timedOut set when the application did not answer at all. The
  // caller closes it with closeDirect.
  DBusConnection* openDirect(const std::string& busName, pid_t pid, int timeoutMs, bool& timedOut);
  static void closeDirect(DBusConnection* connection);

  // The process behind a bus name; 0 when the bus does not say.
  pid_t processOf(const std::string& busName, int timeoutMs);

 private:
  explicit AtspiBus(DBusConnection* connection) : connection_(connection) {}
  DBusConnection* connection_;  // libatspi's; never closed here
};

}  // namespace platform::linux_impl
