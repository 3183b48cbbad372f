#include "platform/wayland/gnome_shell_windows.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/atspi/atspi_bus.h"

namespace platform::wayland_impl {

namespace {

// The Shell answers from its main loop; one that does not answer within this is taken as absent.
constexpr int kTimeoutMs = 1500;
constexpr const char* kShell = "org.gnome.Shell";
constexpr const char* kObjectPath = "/org/gnome/Shell/Extensions/Watchpane";
constexpr const char* kInterface = "org.gnome.Shell.Extensions.Watchpane";

// Extension states as the Shell numbers them (ExtensionUtils.ExtensionState).
constexpr double kStateDisabled = 2;
constexpr double kStateInitialized = 6;

bool nextString(DBusMessageIter& it, std::string& out) {
  if (dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return false;
  const char* s = nullptr;
  dbus_message_iter_get_basic(&it, &s);
  out = s != nullptr ? s : "";
  dbus_message_iter_next(&it);
  return true;
}

}  // namespace

std::optional<std::vector<ShellWindow>> shellWindowsFrom(DBusMessageIter& array) {
  if (dbus_message_iter_get_arg_type(&array) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(&array) != DBUS_TYPE_STRUCT) {
    return std::nullopt;
  }
  std::vector<ShellWindow> out;
  DBusMessageIter entry;
  dbus_message_iter_recurse(&array, &entry);
  for (; dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&entry)) {
    DBusMessageIter field;
    dbus_message_iter_recurse(&entry, &field);
    ShellWindow w;
    if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_UINT64) return std::nullopt;
    dbus_uint64_t id = 0;
    dbus_message_iter_get_basic(&field, &id);
    w.id = id;
    dbus_message_iter_next(&field);
    if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_UINT32) return std::nullopt;
    dbus_uint32_t pid = 0;
    dbus_message_iter_get_basic(&field, &pid);
    w.pid = pid > 0x7fffffffu ? 0 : static_cast<pid_t>(pid);
    dbus_message_iter_next(&field);
    if (!nextString(field, w.title) || !nextString(field, w.appId) || !nextString(field, w.gtkApplicationId) ||
        !nextString(field, w.flatpakId)) {
      return std::nullopt;
    }
    if (dbus_message_iter_get_arg_type(&field) != DBUS_TYPE_BOOLEAN) return std::nullopt;
    dbus_bool_t focused = FALSE;
    dbus_message_iter_get_basic(&field, &focused);
    w.focused = focused != FALSE;
    out.push_back(std::move(w));
  }
  return out;
}

std::unique_ptr<GnomeShellWindows> GnomeShellWindows::connect() {
  // Without an address libdbus would try to launch a bus: never here.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return nullptr;
  DBusConnection* c = linux_impl::openPrivateBus(address);
  return c != nullptr ? std::unique_ptr<GnomeShellWindows>(new GnomeShellWindows(c)) : nullptr;
}

GnomeShellWindows::~GnomeShellWindows() {
  dbus_connection_close(c_);
  dbus_connection_unref(c_);
}

namespace {

// Sends without auto-start and waits within the time-out; takes the message. Only a method
// return counts.
DBusMessage* call(DBusConnection* c, DBusMessage* m) {
  if (m == nullptr) return nullptr;
  dbus_message_set_auto_start(m, FALSE);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(c, m, kTimeoutMs, &error);
  dbus_error_free(&error);
  dbus_message_unref(m);
  if (reply != nullptr && dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    dbus_message_unref(reply);
    return nullptr;
  }
  return reply;
}

}  // namespace

std::optional<std::vector<ShellWindow>> GnomeShellWindows::list() {
  DBusMessage* reply = call(c_, dbus_message_new_method_call(kShell, kObjectPath, kInterface, "ListWindows"));
  if (reply == nullptr) return std::nullopt;
  std::optional<std::vector<ShellWindow>> out;
  DBusMessageIter args;
  if (dbus_message_iter_init(reply, &args)) out = shellWindowsFrom(args);
  dbus_message_unref(reply);
  return out;
}

bool GnomeShellWindows::activate(uint64_t id) {
  DBusMessage* m = dbus_message_new_method_call(kShell, kObjectPath, kInterface, "ActivateWindow");
  if (m == nullptr) return false;
  dbus_uint64_t value = id;
  dbus_message_append_args(m, DBUS_TYPE_UINT64, &value, DBUS_TYPE_INVALID);
  DBusMessage* reply = call(c_, m);
  if (reply == nullptr) return false;
  dbus_bool_t done = FALSE;
  if (!dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &done, DBUS_TYPE_INVALID)) done = FALSE;
  dbus_message_unref(reply);
  return done != FALSE;
}

std::vector<std::string> dataDirectories() {
  std::vector<std::string> dirs;
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && *dataHome == '/') {
    dirs.emplace_back(dataHome);
  } else if (home != nullptr && *home == '/') {
    dirs.push_back(std::string(home) + "/.local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start && list[start] == '/') dirs.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

ShellExtensionState GnomeShellWindows::extensionState(const std::vector<std::string>& dataDirs) {
  if (!dbus_bus_name_has_owner(c_, kShell, nullptr)) return ShellExtensionState::NoShell;
  if (list()) return ShellExtensionState::Active;
  // The Shell's own account of the extension: an empty dictionary when it knows none of that
  // uuid, else its "state" (a double).
  DBusMessage* m = dbus_message_new_method_call(kShell, "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                                                "GetExtensionInfo");
  if (m == nullptr) return ShellExtensionState::Failed;
  const char* uuid = kShellExtensionUuid;
  dbus_message_append_args(m, DBUS_TYPE_STRING, &uuid, DBUS_TYPE_INVALID);
  DBusMessage* reply = call(c_, m);
  bool known = false;
  double state = 0;
  DBusMessageIter args, dict;
  if (reply != nullptr && dbus_message_iter_init(reply, &args) && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
    dbus_message_iter_recurse(&args, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
      DBusMessageIter kv, variant;
      dbus_message_iter_recurse(&dict, &kv);
      std::string key;
      if (!nextString(kv, key)) continue;
      known = true;
      if (key != "state" || dbus_message_iter_get_arg_type(&kv) != DBUS_TYPE_VARIANT) continue;
      dbus_message_iter_recurse(&kv, &variant);
      if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_DOUBLE) dbus_message_iter_get_basic(&variant, &state);
    }
  }
  if (reply != nullptr) dbus_message_unref(reply);
  if (known) {
    return state == kStateDisabled || state == kStateInitialized ? ShellExtensionState::Disabled
                                                                  : ShellExtensionState::Failed;
  }
  for (const auto& dir : dataDirs) {
    const std::string metadata = dir + "/gnome-shell/extensions/" + kShellExtensionUuid + "/metadata.json";
    if (::access(metadata.c_str(), R_OK) == 0) return ShellExtensionState::NotLoaded;
  }
  return ShellExtensionState::Missing;
}

}  // namespace platform::wayland_impl
