#include "platform/linux/atspi_tree.h"

#include <atspi/atspi-constants.h>

#include <climits>
#include <cstring>

namespace platform::linux_impl {

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kNullPath = "/org/a11y/atspi/null";

void appendString(DBusMessageIter& iter, const void* text) {
  const char* s = static_cast<const char*>(text);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &s);
}

void appendScreenCoordinates(DBusMessageIter& iter, const void*) {
  dbus_uint32_t coordType = ATSPI_COORD_TYPE_SCREEN;
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_UINT32, &coordType);
}

void appendWholeText(DBusMessageIter& iter, const void*) {
  dbus_int32_t start = 0;
  dbus_int32_t end = -1;
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &start);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_INT32, &end);
}

void appendValueProperty(DBusMessageIter& iter, const void*) {
  const char* interface = "org.a11y.atspi.Value";
  const char* property = "CurrentValue";
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &interface);
  dbus_message_iter_append_basic(&iter, DBUS_TYPE_STRING, &property);
}

std::string basicString(DBusMessageIter& iter) {
  if (dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING) return {};
  const char* s = nullptr;
  dbus_message_iter_get_basic(&iter, &s);
  return s != nullptr ? s : "";
}

AXError errorFor(CallStatus status) {
  switch (status) {
    case CallStatus::Ok:
      return AXError::Success;
    case CallStatus::TimedOut:
      return AXError::CannotComplete;
    case CallStatus::Gone:
      return AXError::InvalidUIElement;
    case CallStatus::Failed:
      break;
  }
  return AXError::Failure;
}

}  // namespace

std::shared_ptr<AtspiNode> AtspiSession::node(const std::string& path) {
  auto& slot = nodes_[path];
  if (auto existing = slot.lock()) return existing;
  auto made = std::make_shared<AtspiNode>(shared_from_this(), path, false);
  slot = made;
  return made;
}

std::shared_ptr<AtspiNode> AtspiSession::application() {
  static const std::string kRoot = "/org/a11y/atspi/accessible/root";
  auto& slot = nodes_[kRoot];
  if (auto existing = slot.lock(); existing && existing->isApplication()) return existing;
  auto made = std::make_shared<AtspiNode>(shared_from_this(), kRoot, true);
  slot = made;
  return made;
}

int AtspiNode::timeoutMs() const {
  return isApplication_ || session_->readingApplication > 0 ? session_->applicationTimeoutMs
                                                             : AtspiSession::kDefaultTimeoutMs;
}

void AtspiNode::noteFailure(CallStatus status) {
  if (status == CallStatus::TimedOut) session_->unresponsive = true;
}

void AtspiNode::request() {
  if (requested_) return;
  requested_ = true;
  if (session_->unresponsive) return;
  AtspiBus& bus = session_->bus();
  const std::string& dest = session_->busName();
  int timeout = timeoutMs();
  properties_ = bus.send({dest, path_, kProperties, "GetAll"}, timeout, appendString, kAccessible);
  role_ = bus.send({dest, path_, kAccessible, "GetRole"}, timeout);
  extents_ = bus.send({dest, path_, "org.a11y.atspi.Component", "GetExtents"}, timeout, appendScreenCoordinates);
  children_ = bus.send({dest, path_, kAccessible, "GetChildren"}, timeout);
}

void AtspiNode::requestWithSiblings() {
  request();
  // A walk reads the siblings next: their requests travel while this one is answered.
  if (auto p = parent_.lock(); p && p->fetched_) {
    const auto& siblings = p->data_.children;
    for (size_t i = indexInParent_ + 1; i < siblings.size() && i <= indexInParent_ + AtspiSession::kLookahead; ++i) {
      siblings[i]->request();
    }
  }
}

const NodeData* AtspiNode::data(AXError& error) {
  if (!fetched_) {
    requestWithSiblings();
    fetched_ = true;
    if (!properties_.sent()) {
      error_ = session_->unresponsive ? AXError::CannotComplete : AXError::Failure;
    } else {
      // Once one call has timed out, the others are dropped instead of each waiting its own
      // time-out out.
      auto settle = [this](PendingCall& call) {
        if (session_->unresponsive) return Reply(CallStatus::TimedOut, nullptr);
        Reply reply = call.wait();
        noteFailure(reply.status());
        return reply;
      };
      Reply properties = settle(properties_);
      Reply role = settle(role_);
      Reply extents = settle(extents_);
      Reply children = settle(children_);
      properties_ = PendingCall();
      role_ = PendingCall();
      extents_ = PendingCall();
      children_ = PendingCall();
      DBusMessageIter iter;
      if (properties.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
        DBusMessageIter dict;
        dbus_message_iter_recurse(&iter, &dict);
        while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
          DBusMessageIter entry;
          dbus_message_iter_recurse(&dict, &entry);
          std::string key = basicString(entry);
          dbus_message_iter_next(&entry);
          if (dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_VARIANT) {
            DBusMessageIter variant;
            dbus_message_iter_recurse(&entry, &variant);
            if (key == "Name") data_.name = basicString(variant);
            if (key == "Description") data_.description = basicString(variant);
          }
          dbus_message_iter_next(&dict);
        }
      } else {
        // The object itself could not be read: gone, or the application is not answering.
        error_ = errorFor(properties.status() == CallStatus::Ok ? CallStatus::Failed : properties.status());
      }
      if (role.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_UINT32) {
        dbus_uint32_t r = 0;
        dbus_message_iter_get_basic(&iter, &r);
        data_.role = r;
      }
      if (extents.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRUCT) {
        DBusMessageIter rect;
        dbus_message_iter_recurse(&iter, &rect);
        dbus_int32_t v[4] = {0, 0, 0, 0};
        int n = 0;
        for (; n < 4 && dbus_message_iter_get_arg_type(&rect) == DBUS_TYPE_INT32; ++n) {
          dbus_message_iter_get_basic(&rect, &v[n]);
          dbus_message_iter_next(&rect);
        }
        // An object that is not on screen (a closed menu's item) reports INT_MIN: no position.
        if (n == 4 && v[0] != INT_MIN && v[1] != INT_MIN) data_.extents = Rect{double(v[0]), double(v[1]), double(v[2]), double(v[3])};
      }
      if (children.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
        DBusMessageIter array;
        dbus_message_iter_recurse(&iter, &array);
        while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
          DBusMessageIter ref;
          dbus_message_iter_recurse(&array, &ref);
          std::string bus = basicString(ref);
          dbus_message_iter_next(&ref);
          std::string path;
          if (dbus_message_iter_get_arg_type(&ref) == DBUS_TYPE_OBJECT_PATH) {
            const char* p = nullptr;
            dbus_message_iter_get_basic(&ref, &p);
            if (p != nullptr) path = p;
          }
          // Objects of another process (a plug embedded here) are not part of this application.
          if (bus == session_->busName() && !path.empty() && path != kNullPath) {
            auto child = session_->node(path);
            child->parent_ = weak_from_this();
            child->indexInParent_ = data_.children.size();
            data_.children.push_back(std::move(child));
          }
          dbus_message_iter_next(&array);
        }
      }
    }
  }
  error = error_;
  return error_ == AXError::Success ? &data_ : nullptr;
}

std::optional<uint64_t> AtspiNode::states() {
  if (!states_) {
    states_.emplace();
    if (!session_->unresponsive) {
      Reply reply = session_->bus().call({session_->busName(), path_, kAccessible, "GetState"}, timeoutMs());
      noteFailure(reply.status());
      DBusMessageIter iter;
      if (reply.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
        DBusMessageIter array;
        dbus_message_iter_recurse(&iter, &array);
        uint64_t bits = 0;
        for (int word = 0; word < 2 && dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_UINT32; ++word) {
          dbus_uint32_t w = 0;
          dbus_message_iter_get_basic(&array, &w);
          bits |= static_cast<uint64_t>(w) << (32 * word);
          dbus_message_iter_next(&array);
        }
        *states_ = bits;
      }
    }
  }
  return *states_;
}

std::optional<std::string> AtspiNode::textContents() {
  if (!text_) {
    text_.emplace();
    if (!session_->unresponsive) {
      Reply reply = session_->bus().call({session_->busName(), path_, "org.a11y.atspi.Text", "GetText"}, timeoutMs(),
                                         appendWholeText);
      noteFailure(reply.status());
      DBusMessageIter iter;
      if (reply.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING) {
        *text_ = basicString(iter);
      }
    }
  }
  return *text_;
}

std::optional<double> AtspiNode::currentValue() {
  if (!value_) {
    value_.emplace();
    if (!session_->unresponsive) {
      Reply reply =
          session_->bus().call({session_->busName(), path_, kProperties, "Get"}, timeoutMs(), appendValueProperty);
      noteFailure(reply.status());
      DBusMessageIter iter;
      if (reply.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter variant;
        dbus_message_iter_recurse(&iter, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_DOUBLE) {
          double d = 0;
          dbus_message_iter_get_basic(&variant, &d);
          *value_ = d;
        }
      }
    }
  }
  return *value_;
}

bool AtspiNode::grabFocus() {
  if (session_->unresponsive) return false;
  Reply reply = session_->bus().call({session_->busName(), path_, "org.a11y.atspi.Component", "GrabFocus"}, timeoutMs());
  noteFailure(reply.status());
  DBusMessageIter iter;
  if (!reply.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_BOOLEAN) return false;
  dbus_bool_t done = FALSE;
  dbus_message_iter_get_basic(&iter, &done);
  return done != FALSE;
}

}  // namespace platform::linux_impl
