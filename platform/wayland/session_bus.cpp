#include "platform/wayland/session_bus.h"

#include <algorithm>
#include <cstdlib>

#include <dbus/dbus.h>

#include "platform/atspi/atspi_bus.h"

namespace platform::wayland_impl {

namespace {

constexpr int kTimeoutMs = 1500;

// The object path an application id maps to: dots become slashes, dashes underscores.
std::string applicationPath(const std::string& appId) {
  std::string path = "/" + appId;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return path;
}

class DBusSessionBus : public SessionBus {
 public:
  explicit DBusSessionBus(DBusConnection* c) : c_(c) {}
  ~DBusSessionBus() override {
    dbus_connection_close(c_);
    dbus_connection_unref(c_);
  }

  pid_t ownerOf(const std::string& name) override {
    if (!dbus_validate_bus_name(name.c_str(), nullptr) || name.front() == ':') return 0;
    DBusMessage* m = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                  "GetConnectionUnixProcessID");
    if (m == nullptr) return 0;
    const char* n = name.c_str();
    dbus_message_append_args(m, DBUS_TYPE_STRING, &n, DBUS_TYPE_INVALID);
    DBusMessage* reply = send(m);
    dbus_uint32_t pid = 0;
    if (reply != nullptr) {
      if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID)) pid = 0;
      dbus_message_unref(reply);
    }
    return pid > 0x7fffffffu ? 0 : static_cast<pid_t>(pid);
  }

  std::vector<std::string> gtkApplicationIdsOf(pid_t pid) override {
    std::vector<std::string> ids;
    if (pid < 1) return ids;
    DBusMessage* reply = send(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "ListNames"));
    if (reply == nullptr) return ids;
    char** names = nullptr;
    int count = 0;
    std::vector<std::string> wellKnown;
    if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &names, &count, DBUS_TYPE_INVALID)) {
      for (int i = 0; i < count; ++i) {
        std::string name = names[i];
        if (!name.empty() && name.front() != ':' && name != DBUS_SERVICE_DBUS) wellKnown.push_back(name);
      }
      dbus_free_string_array(names);
    }
    dbus_message_unref(reply);
    // Every name's owner asked at once.
    std::vector<DBusPendingCall*> asks;
    for (const auto& name : wellKnown) {
      DBusMessage* m = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                                    "GetConnectionUnixProcessID");
      DBusPendingCall* pending = nullptr;
      if (m != nullptr) {
        const char* n = name.c_str();
        dbus_message_append_args(m, DBUS_TYPE_STRING, &n, DBUS_TYPE_INVALID);
        if (!dbus_connection_send_with_reply(c_, m, &pending, kTimeoutMs)) pending = nullptr;
        dbus_message_unref(m);
      }
      asks.push_back(pending);
    }
    for (size_t i = 0; i < asks.size(); ++i) {
      if (asks[i] == nullptr) continue;
      dbus_pending_call_block(asks[i]);
      DBusMessage* r = dbus_pending_call_steal_reply(asks[i]);
      dbus_pending_call_unref(asks[i]);
      dbus_uint32_t owner = 0;
      if (r != nullptr) {
        if (dbus_message_get_args(r, nullptr, DBUS_TYPE_UINT32, &owner, DBUS_TYPE_INVALID) &&
            owner == static_cast<dbus_uint32_t>(pid) && isGtkApplication(wellKnown[i])) {
          ids.push_back(wellKnown[i]);
        }
        dbus_message_unref(r);
      }
    }
    return ids;
  }

  bool activateApplication(const std::string& appId, const std::string& token) override {
    const std::string path = applicationPath(appId);
    if (!dbus_validate_bus_name(appId.c_str(), nullptr) || !dbus_validate_path(path.c_str(), nullptr)) return false;
    DBusMessage* m = dbus_message_new_method_call(appId.c_str(), path.c_str(), "org.freedesktop.Application", "Activate");
    if (m == nullptr) return false;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(m, &args);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (!token.empty() && dbus_validate_utf8(token.c_str(), nullptr)) {
      for (const char* key : {"activation-token", "desktop-startup-id"}) appendText(dict, key, token);
    }
    dbus_message_iter_close_container(&args, &dict);
    return answered(send(m));
  }

  bool runKWinScript(const std::string& file, const std::string& pluginName) override {
    if (!dbus_validate_utf8(file.c_str(), nullptr) || !dbus_validate_utf8(pluginName.c_str(), nullptr)) return false;
    DBusMessage* m = dbus_message_new_method_call(kKWin, "/Scripting", "org.kde.kwin.Scripting", "loadScript");
    if (m == nullptr) return false;
    const char* f = file.c_str();
    const char* p = pluginName.c_str();
    dbus_message_append_args(m, DBUS_TYPE_STRING, &f, DBUS_TYPE_STRING, &p, DBUS_TYPE_INVALID);
    DBusMessage* reply = send(m);
    dbus_int32_t id = -1;
    if (reply != nullptr) {
      if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_INVALID)) id = -1;
      dbus_message_unref(reply);
    }
    bool ran = false;
    if (id >= 0) {
      const std::string script = "/" + std::to_string(id);
      ran = answered(send(dbus_message_new_method_call(kKWin, script.c_str(), "org.kde.kwin.Script", "run")));
    }
    // Unloaded whatever happened, so that the plugin name is free for the next time.
    m = dbus_message_new_method_call(kKWin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript");
    if (m != nullptr) {
      dbus_message_append_args(m, DBUS_TYPE_STRING, &p, DBUS_TYPE_INVALID);
      answered(send(m));
    }
    return ran;
  }

 private:
  static constexpr const char* kKWin = "org.kde.KWin";

  static void appendText(DBusMessageIter& dict, const char* key, const std::string& value) {
    DBusMessageIter entry, variant;
    const char* v = value.c_str();
    dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_STRING_AS_STRING, &variant);
    dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &v);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&dict, &entry);
  }

  // Whether a method's return came (an error reply counts as none); takes the reply.
  static bool answered(DBusMessage* reply) {
    bool ok = reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
    if (reply != nullptr) dbus_message_unref(reply);
    return ok;
  }

  // A GTK application answers for its Busy property at its id's path.
  bool isGtkApplication(const std::string& name) {
    const std::string path = applicationPath(name);
    if (!dbus_validate_path(path.c_str(), nullptr)) return false;
    DBusMessage* m = dbus_message_new_method_call(name.c_str(), path.c_str(), DBUS_INTERFACE_PROPERTIES, "Get");
    if (m == nullptr) return false;
    const char* interface = "org.gtk.Application";
    const char* property = "Busy";
    dbus_message_append_args(m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    return answered(send(m));
  }

  // Sends without auto-start and waits; takes the message.
  DBusMessage* send(DBusMessage* m) {
    if (m == nullptr) return nullptr;
    dbus_message_set_auto_start(m, FALSE);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(c_, m, kTimeoutMs, &error);
    dbus_error_free(&error);
    dbus_message_unref(m);
    return reply;
  }

  DBusConnection* c_;
};

}  // namespace

std::unique_ptr<SessionBus> SessionBus::connect() {
  // Without an address libdbus would try to launch a bus: never here.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return nullptr;
  DBusConnection* c = linux_impl::openPrivateBus(address);
  return c != nullptr ? std::make_unique<DBusSessionBus>(c) : nullptr;
}

}  // namespace platform::wayland_impl
