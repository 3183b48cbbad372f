#pragma once
// The pieces of AT-SPI requests that the session and its objects share: interface names, the
// argument writers of the requests libatspi sends, and the readers of their answers.
#include <atspi/atspi-constants.h>

#include <optional>
#include <string>

#include "platform/accessibility.h"
#include "platform/atspi/atspi_bus.h"

namespace platform::linux_impl::atspi_requests {

inline constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
inline constexpr const char* kComponent = "org.a11y.atspi.Component";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
inline constexpr const char* kNullPath = "/org/a11y/atspi/null";
inline constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";

inline void appendCoordinateType(DBusMessageIter& iter, const void* type) {
  dbus_uint32_t coordType = *static_cast<const uint32_t*>(type);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &coordType);
}

inline void appendWholeText(DBusMessageIter& iter, const void*) {
  dbus_int32_t start = 0;
  dbus_int32_t end = -1;
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &start);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &end);
}

inline void appendIndex(DBusMessageIter& iter, const void* index) {
  dbus_int32_t i = *static_cast<const dbus_int32_t*>(index);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &i);
}

// The (interface, property) pair of Properties.Get.
struct PropertyName {
  const char* interface;
  const char* property;
};
inline void appendProperty(DBusMessageIter& iter, const void* context) {
  const auto* p = static_cast<const PropertyName*>(context);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &p->interface);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &p->property);
}
inline const PropertyName kName{kAccessible, "Name"};
inline const PropertyName kDescription{kAccessible, "Description"};
inline const PropertyName kChildCount{kAccessible, "ChildCount"};
inline const PropertyName kCurrentValue{"org.a11y.atspi.Value", "CurrentValue"};
inline const PropertyName kToolkitName{"org.a11y.atspi.Application", "ToolkitName"};
inline const PropertyName kToolkitVersion{"org.a11y.atspi.Application", "Version"};

inline std::string basicString(DBusMessageIter& iter) {
  if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING) return {};
  const char* s = nullptr;
  dbus_message_iter_get_basic(&iter, &s);
  return s != nullptr ? s : "";
}

// The value inside a property's variant answer.
inline bool propertyValue(const Reply& reply, DBusMessageIter& value) {
  DBusMessageIter iter;
  if (!reply.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_VARIANT) return false;
  dbus_message_iter_recurse(&iter, &value);
  return true;
}

// An object reference: its (bus name, path), nothing for the null object.
struct ObjectReference {
  std::string bus;
  std::string path;
};
inline std::optional<ObjectReference> referencedObject(DBusMessageIter& ref) {
  std::string bus = basicString(ref);
  dbus_message_iter_next(&ref);
  if (dbus_message_iter_get_arg_type(&ref) != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
  const char* p = nullptr;
  dbus_message_iter_get_basic(&ref, &p);
  std::string path = p != nullptr ? p : "";
  if (bus.empty() || path.empty() || path == kNullPath) return std::nullopt;
  return ObjectReference{std::move(bus), std::move(path)};
}

// An object reference (bus name, path): the path when the object belongs to this application.
inline std::optional<std::string> referencedPath(DBusMessageIter& ref, const std::string& busName) {
  auto found = referencedObject(ref);
  if (!found || found->bus != busName) return std::nullopt;
  return std::move(found->path);
}

// Why a read gave nothing: the request failed, the object is gone, or the application did not
// answer in time.
enum class ReadError { Ok, Failed, Gone, NotAnswering };

inline ReadError errorFor(CallStatus status) {
  switch (status) {
    case CallStatus::Ok:
      return ReadError::Ok;
    case CallStatus::TimedOut:
    case CallStatus::Pending:
      return ReadError::NotAnswering;
    case CallStatus::Gone:
      return ReadError::Gone;
    case CallStatus::Failed:
      break;
  }
  return ReadError::Failed;
}

}  // namespace platform::linux_impl::atspi_requests
