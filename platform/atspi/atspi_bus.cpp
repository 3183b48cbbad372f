#include "platform/atspi/atspi_bus.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>

#include <atspi/atspi.h>
#include <glib.h>

#include "platform/linux/linux_system.h"

namespace platform::linux_impl {

DBusConnection* openPrivateBus(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error);
  if (c != nullptr) {
    dbus_connection_set_exit_on_disconnect(c, FALSE);
    if (!dbus_bus_register(c, &error)) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
      c = nullptr;
    }
  }
  dbus_error_free(&error);
  return c;
}

namespace {

constexpr int kProbeTimeoutMs = 1000;
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";

// Nothing from GLib or libatspi may reach standard error.
GLogWriterOutput silentWriter(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }
void silentHandler(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void silenceGLib() {
  static bool done = false;
  if (done) return;
  done = true;
  g_log_set_writer_func(silentWriter, nullptr, nullptr);
  g_log_set_default_handler(silentHandler, nullptr);
}

// Stopped (SIGSTOP, a tracer), a zombie, or no longer there; a process whose state cannot be
// read is taken to run.
bool processHasStopped(pid_t pid) {
  if (pid < 1) return false;
  if (std::optional<char> state = processState(pid)) {
    return *state == 'T' || *state == 't' || *state == 'Z' || *state == 'X';
  }
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::string errorName(DBusMessage* message) {
  const char* name = dbus_message_get_error_name(message);
  return name != nullptr ? name : "";
}

// A private connection to a bus address, registered; closed and released by the deleter.
struct PrivateConnection {
  DBusConnection* c = nullptr;
  explicit PrivateConnection(const std::string& address) : c(openPrivateBus(address)) {}
  ~PrivateConnection() {
    if (c != nullptr) {
      dbus_connection_close(c);
      dbus_connection_unref(c);
    }
  }
};

// A call that never asks the bus to start the service.
DBusMessage* callNoAutoStart(DBusConnection* c, const char* destination, const char* path, const char* interface,
                             const char* method) {
  DBusMessage* message = dbus_message_new_method_call(destination, path, interface, method);
  if (message == nullptr) return nullptr;
  dbus_message_set_auto_start(message, FALSE);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, message, kProbeTimeoutMs, &error);
  dbus_error_free(&error);
  dbus_message_unref(message);
  return reply;
}

std::string sessionBusAddressOfA11yBus() {
  // Without a session bus address libdbus would try to launch one: never here.
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (session == nullptr || *session == '\0') return {};
  PrivateConnection bus(session);
  if (bus.c == nullptr) return {};
  DBusMessage* reply = callNoAutoStart(bus.c, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
  std::string address;
  const char* text = nullptr;
  if (reply != nullptr && dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) {
    address = text;
  }
  if (reply != nullptr) dbus_message_unref(reply);
  return address;
}

bool pingRegistry(DBusConnection* bus) {
  DBusMessage* reply = callNoAutoStart(bus, kRegistry, kRootPath, "org.freedesktop.DBus.Peer", "Ping");
  bool ok = reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
  if (reply != nullptr) dbus_message_unref(reply);
  return ok;
}

}  // namespace

Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    if (message_ != nullptr) dbus_message_unref(message_);
    status_ = other.status_;
    message_ = other.message_;
    other.message_ = nullptr;
  }
  return *this;
}

Reply::~Reply() {
  if (message_ != nullptr) dbus_message_unref(message_);
}

bool Reply::firstArgument(DBusMessageIter& iter) const {
  return ok() && dbus_message_iter_init(message_, &iter);
}

PendingCall& PendingCall::operator=(PendingCall&& other) noexcept {
  if (this != &other) {
    if (pending_ != nullptr) {
      dbus_pending_call_cancel(pending_);
      dbus_pending_call_unref(pending_);
    }
    pending_ = other.pending_;
    connection_ = other.connection_;
    other.pending_ = nullptr;
  }
  return *this;
}

PendingCall::~PendingCall() {
  if (pending_ != nullptr) {
    dbus_pending_call_cancel(pending_);
    dbus_pending_call_unref(pending_);
  }
}

Reply PendingCall::wait() {
  if (pending_ == nullptr) return {CallStatus::Failed, nullptr};
  dbus_pending_call_block(pending_);
  return take();
}

Reply PendingCall::waitAtMost(int maxMs) {
  if (pending_ == nullptr) return {CallStatus::Failed, nullptr};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  while (!dbus_pending_call_get_completed(pending_)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return {CallStatus::Pending, nullptr};
    // Reads what arrives and hands on one message: a reply completes its call.
    if (connection_ == nullptr || !dbus_connection_read_write_dispatch(connection_, static_cast<int>(left))) break;
  }
  return take();
}

Reply PendingCall::take() {
  if (!dbus_pending_call_get_completed(pending_)) {
    // Its connection went away before an answer came.
    dbus_pending_call_cancel(pending_);
    dbus_pending_call_unref(pending_);
    pending_ = nullptr;
    return {CallStatus::Gone, nullptr};
  }
  DBusMessage* message = dbus_pending_call_steal_reply(pending_);
  dbus_pending_call_unref(pending_);
  pending_ = nullptr;
  if (message == nullptr) return {CallStatus::Failed, nullptr};
  if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_ERROR) return {CallStatus::Ok, message};
  std::string name = errorName(message);
  dbus_message_unref(message);
  if (name == DBUS_ERROR_NO_REPLY || name == DBUS_ERROR_TIMEOUT) return {CallStatus::TimedOut, nullptr};
  if (name == DBUS_ERROR_SERVICE_UNKNOWN || name == DBUS_ERROR_NAME_HAS_NO_OWNER ||
      name == DBUS_ERROR_UNKNOWN_OBJECT || name == DBUS_ERROR_DISCONNECTED) {
    return {CallStatus::Gone, nullptr};
  }
  return {CallStatus::Failed, nullptr};
}

Reply awaitAnswer(PendingCall& call, pid_t pid, int timeoutMs, const AnswerClock* answers, bool& stoppedAnswering) {
  using Clock = std::chrono::steady_clock;
  using std::chrono::milliseconds;
  // How often a wait looks at whether the process still runs.
  constexpr milliseconds kProcessCheck(100);
  stoppedAnswering = false;
  const auto start = Clock::now();
  const auto deadline = start + milliseconds(timeoutMs);
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto heard = answers != nullptr ? std::max(start, answers->last) : start;
    const auto quietUntil = heard + milliseconds(kQuietLimitMs);
    if (now >= quietUntil) {
      stoppedAnswering = true;
      break;
    }
    const auto slice = std::min({deadline, quietUntil, now + kProcessCheck}) - now;
    Reply reply = call.waitAtMost(static_cast<int>(std::chrono::ceil<milliseconds>(slice).count()));
    if (reply.status() != CallStatus::Pending) return reply;
    if (processHasStopped(pid)) {
      stoppedAnswering = true;
      break;
    }
  }
  call = PendingCall();
  return {CallStatus::TimedOut, nullptr};
}

AtspiBus::Location AtspiBus::locate(const std::function<std::string()>& announced) {
  if (const char* env = std::getenv("AT_SPI_BUS_ADDRESS"); env != nullptr && *env != '\0') {
    return {AccessibilityBusSource::EnvironmentVariable, env};
  }
  if (announced) {
    if (std::string address = announced(); !address.empty()) return {AccessibilityBusSource::RootWindowProperty, address};
  }
  if (std::string address = sessionBusAddressOfA11yBus(); !address.empty()) {
    return {AccessibilityBusSource::SessionBus, address};
  }
  return {};
}

AtspiBus::Probe AtspiBus::probe(const std::string& address) {
  if (address.empty()) return {};
  PrivateConnection bus(address);
  if (bus.c == nullptr) return {};
  return {true, pingRegistry(bus.c)};
}

SessionBusState AtspiBus::sessionBus() {
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (session == nullptr || *session == '\0') return SessionBusState::Unset;
  PrivateConnection bus(session);
  return bus.c != nullptr ? SessionBusState::Answers : SessionBusState::NoAnswer;
}

std::optional<bool> AtspiBus::statusSwitch() {
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (session == nullptr || *session == '\0') return std::nullopt;
  PrivateConnection bus(session);
  if (bus.c == nullptr) return std::nullopt;
  DBusMessage* message =
      dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get");
  if (message == nullptr) return std::nullopt;
  dbus_message_set_auto_start(message, FALSE);
  const char* interface = "org.a11y.Status";
  const char* property = "IsEnabled";
  dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus.c, message, kProbeTimeoutMs, &error);
  dbus_error_free(&error);
  dbus_message_unref(message);
  std::optional<bool> on;
  DBusMessageIter iter;
  if (reply != nullptr && dbus_message_iter_init(reply, &iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
    DBusMessageIter value;
    dbus_message_iter_recurse(&iter, &value);
    if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BOOLEAN) {
      dbus_bool_t b = FALSE;
      dbus_message_iter_get_basic(&value, &b);
      on = b != FALSE;
    }
  }
  if (reply != nullptr) dbus_message_unref(reply);
  return on;
}


std::unique_ptr<AtspiBus> AtspiBus::connect(const std::function<std::string()>& announced) {
  silenceGLib();
  const std::string address = locate(announced).address;
  if (!registryAnswers(address)) return nullptr;

  // libatspi finds its bus through the same variable first, so it connects where we checked
  // and never asks the session bus in a way that could start the launcher.
  ::setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
  // Initialised once per process: a second service asking for the bus (the Wayland session's
  // window owners) shares libatspi's connection.
  if (const int init = atspi_init(); init != 0 && init != 1) return nullptr;
  DBusConnection* connection = atspi_get_a11y_bus();
  if (connection == nullptr) return nullptr;
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  return std::unique_ptr<AtspiBus>(new AtspiBus(connection));
}

PendingCall AtspiBus::send(const Call& call, int timeoutMs, void (*append)(DBusMessageIter&, const void*),
                           const void* context) {
  if (call.destination.empty() || call.path.empty() || !dbus_validate_bus_name(call.destination.c_str(), nullptr) ||
      !dbus_validate_path(call.path.c_str(), nullptr)) {
    return {};
  }
  DBusMessage* message =
      dbus_message_new_method_call(call.destination.c_str(), call.path.c_str(), call.interface, call.method);
  if (message == nullptr) return {};
  // Asking an application must never start one.
  dbus_message_set_auto_start(message, FALSE);
  if (append != nullptr) {
    DBusMessageIter iter;
    dbus_message_iter_init_append(message, &iter);
    append(iter, context);
  }
  DBusPendingCall* pending = nullptr;
  DBusConnection* via = call.connection != nullptr ? call.connection : connection_;
  bool sent = dbus_connection_send_with_reply(via, message, &pending, timeoutMs) && pending != nullptr;
  dbus_message_unref(message);
  if (!sent) {
    if (pending != nullptr) dbus_pending_call_unref(pending);
    return {};
  }
  if (call.answers) {
    // Called when the answer is taken in, whoever waits for it then.
    auto noteAnswer = [](DBusPendingCall*, void* clock) {
      static_cast<std::shared_ptr<AnswerClock>*>(clock)->get()->last = std::chrono::steady_clock::now();
    };
    auto release = [](void* clock) { delete static_cast<std::shared_ptr<AnswerClock>*>(clock); };
    dbus_pending_call_set_notify(pending, noteAnswer, new std::shared_ptr<AnswerClock>(call.answers), release);
  }
  return PendingCall(pending, via);
}

std::vector<std::pair<std::string, std::string>> AtspiBus::applications(int timeoutMs) {
  std::vector<std::pair<std::string, std::string>> out;
  Reply reply = call({kRegistry, kRootPath, "org.a11y.atspi.Accessible", "GetChildren"}, timeoutMs);
  DBusMessageIter iter;
  if (!reply.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return out;
  DBusMessageIter array;
  dbus_message_iter_recurse(&iter, &array);
  while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
    DBusMessageIter item;
    dbus_message_iter_recurse(&array, &item);
    const char* bus = nullptr;
    const char* path = nullptr;
    if (dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRING) {
      dbus_message_iter_get_basic(&item, &bus);
      dbus_message_iter_next(&item);
      if (dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_OBJECT_PATH) dbus_message_iter_get_basic(&item, &path);
    }
    if (bus != nullptr && path != nullptr) out.emplace_back(bus, path);
    dbus_message_iter_next(&array);
  }
  return out;
}

DBusConnection* AtspiBus::openDirect(const std::string& busName, pid_t pid, int timeoutMs, bool& timedOut) {
  timedOut = false;
  if (pid < 1) return nullptr;
  PendingCall ask = send({busName, kRootPath, "org.a11y.atspi.Application", "GetApplicationBusAddress"}, timeoutMs);
  Reply reply = awaitAnswer(ask, pid, timeoutMs, nullptr, timedOut);
  DBusMessageIter iter;
  if (!reply.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING) return nullptr;
  const char* address = nullptr;
  dbus_message_iter_get_basic(&iter, &address);
  // Only a local socket: the address is the application's word, and the peer's process is
  // checked below, which only a local socket can tell.
  if (address == nullptr || std::strncmp(address, "unix:", 5) != 0) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* direct = dbus_connection_open_private(address, &error);
  dbus_error_free(&error);
  if (direct == nullptr) return nullptr;
  dbus_connection_set_exit_on_disconnect(direct, FALSE);
  // One cheap request authenticates the connection; then the peer must be the application.
  PendingCall first = send({busName, kRootPath, "org.a11y.atspi.Accessible", "GetRole", direct}, timeoutMs);
  Reply role = awaitAnswer(first, pid, timeoutMs, nullptr, timedOut);
  // libdbus learns no credentials of the server it connects to: the socket tells them.
  int fd = -1;
  ucred peer{};
  socklen_t length = sizeof peer;
  if (!role.ok() || !dbus_connection_get_socket(direct, &fd) ||
      getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.pid != pid) {
    closeDirect(direct);
    return nullptr;
  }
  return direct;
}

void AtspiBus::closeDirect(DBusConnection* connection) {
  if (connection == nullptr) return;
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

pid_t AtspiBus::processOf(const std::string& busName, int timeoutMs) {
  auto appendName = [](DBusMessageIter& iter, const void* context) {
    const char* name = static_cast<const std::string*>(context)->c_str();
    dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &name);
  };
  Reply reply = call({DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetConnectionUnixProcessID"}, timeoutMs,
                     appendName, &busName);
  DBusMessageIter iter;
  if (!reply.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_UINT32) return 0;
  dbus_uint32_t pid = 0;
  dbus_message_iter_get_basic(&iter, &pid);
  return pid > 0x7fffffffu ? 0 : static_cast<pid_t>(pid);
}

}  // namespace platform::linux_impl
