#include "platform/wayland/gnome_idle_monitor.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include <dbus/dbus.h>

#include "platform/atspi/atspi_bus.h"

namespace platform::wayland_impl {

namespace {

constexpr const char* kService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kPath = "/org/gnome/Mutter/IdleMonitor/Core";
// Asked once a tick: a monitor that does not answer quickly counts as no answer for that tick.
constexpr int kTickTimeoutMs = 100;
// Whether there is a monitor at all is asked once, at start-up: a busy shell gets a second to
// answer, as a slow first answer would otherwise turn the signal off for the whole run.
constexpr int kProbeTimeoutMs = 1000;

class GnomeIdleMonitor : public IdleSource {
 public:
  explicit GnomeIdleMonitor(DBusConnection* c) : c_(c) {}
  ~GnomeIdleMonitor() override {
    dbus_connection_close(c_);
    dbus_connection_unref(c_);
  }
  GnomeIdleMonitor(const GnomeIdleMonitor&) = delete;
  GnomeIdleMonitor& operator=(const GnomeIdleMonitor&) = delete;

  double secondsSinceInput(double unknown) override {
    auto ms = idleTimeMs(kTickTimeoutMs);
    return ms ? static_cast<double>(*ms) / 1000.0 : unknown;
  }
  std::string name() const override { return kService; }

  std::optional<uint64_t> idleTimeMs(int timeoutMs) {
    DBusMessage* call = dbus_message_new_method_call(kService, kPath, kService, "GetIdletime");
    if (call == nullptr) return std::nullopt;
    // The monitor belongs to the running shell: never start anything to answer.
    dbus_message_set_auto_start(call, FALSE);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(c_, call, timeoutMs, &error);
    dbus_message_unref(call);
    dbus_error_free(&error);
    if (reply == nullptr) return std::nullopt;
    std::optional<uint64_t> out;
    DBusMessageIter it;
    if (dbus_message_iter_init(reply, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT64) {
      dbus_uint64_t v = 0;
      dbus_message_iter_get_basic(&it, &v);
      out = v;
    }
    dbus_message_unref(reply);
    return out;
  }

 private:
  DBusConnection* c_;
};

}  // namespace

std::unique_ptr<IdleSource> makeGnomeIdleMonitor() {
  // A session bus that does not answer costs one short wait, never libdbus's 25 s; without an
  // address none is launched.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return nullptr;
  DBusConnection* c = linux_impl::openPrivateBus(address);
  if (c == nullptr) return nullptr;
  auto monitor = std::make_unique<GnomeIdleMonitor>(c);
  if (!monitor->idleTimeMs(kProbeTimeoutMs)) return nullptr;
  return monitor;
}

}  // namespace platform::wayland_impl
