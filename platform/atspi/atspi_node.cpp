#include "platform/atspi/atspi_node.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/atspi/atspi_requests.h"
#include "platform/atspi/atspi_roles.h"

namespace platform::linux_impl {

using namespace atspi_requests;

namespace {

// A list that claims more children than this is offered up to this many: more than any reader
// here visits, and a bound on what a misbehaving application can make us hold.
constexpr uint32_t kMaxChildren = 1u << 16;
// How far ahead of the walk the next siblings' subtrees are asked for: siblings, levels, and
// children per level.
constexpr size_t kAdvanceSiblings = 3;
constexpr int kAdvanceDepth = 4;
// A list this short that GetChildren answers empty is asked child by child: an embedding socket
// (a web view's) counts its embedded object but lists it only so.
constexpr uint32_t kSocketChildren = 2;
constexpr size_t kAdvanceWidth = 8;

}  // namespace

int AtspiNode::timeoutMs() const {
  return isApplication_ || session_->readingApplication > 0 ? session_->applicationTimeoutMs
                                                             : AtspiSession::kDefaultTimeoutMs;
}

Reply AtspiNode::settle(Field& field) {
  if (field.settled) return {};
  field.settled = true;
  if (!field.sent || session_->unresponsive) {
    field.error = session_->unresponsive ? ReadError::NotAnswering
                  : located_ && path_.empty() ? ReadError::Gone
                                              : ReadError::Failed;
    field.call = PendingCall();
    return {};
  }
  Reply reply = session_->await(field.call, timeoutMs());
  field.error = errorFor(reply.status());
  return reply;
}

const std::string& AtspiNode::path() { return findPath(AtspiSession::kLookahead); }

const std::string& AtspiNode::findPath(size_t batch) {
  if (!located_) {
    auto p = parent_.lock();
    if (p) p->locateChildren(indexInParent_, batch);
    located_ = true;
    if (p) {
      Reply reply = settle(where_);
      DBusMessageIter iter;
      if (reply.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRUCT) {
        DBusMessageIter ref;
        dbus_message_iter_recurse(&iter, &ref);
        if (auto found = referencedPath(ref, session_->busName())) path_ = *found;
      }
    }
  }
  return path_;
}

void AtspiNode::locateChildren(size_t first, size_t count) {
  const std::string& own = path();
  if (own.empty()) return;
  size_t end = std::min(children_.size(), first + count);
  for (size_t j = first; j < end && !session_->unresponsive; ++j) {
    AtspiNode& child = *children_[j];
    if (child.located_ || child.where_.sent) continue;
    auto index = static_cast<dbus_int32_t>(j);
    child.where_.call = session_->send(own, kAccessible, "GetChildAtIndex", timeoutMs(),
                                             appendIndex, &index);
    child.where_.sent = true;
  }
}

void AtspiNode::requestOwn() {
  if (role_.sent || role_.settled || session_->unresponsive) return;
  const std::string& own = findPath(1);
  if (own.empty()) return;
  int timeout = timeoutMs();
  auto send = [&](Field& field, const char* interface, const char* method,
                  void (*append)(DBusMessageIter&, const void*), const void* context) {
    if (field.sent || field.settled) return;
    field.call = session_->send(own, interface, method, timeout, append, context);
    field.sent = field.call.sent();
  };
  send(role_, kAccessible, "GetRole", nullptr, nullptr);
  send(name_, kProperties, "Get", appendProperty, &kName);
  send(description_, kProperties, "Get", appendProperty, &kDescription);
  send(extents_, kComponent, "GetExtents", appendCoordinateType, &session_->coordinateType());
  // A page holds no embedding sockets, so its objects' child lists are asked for at once rather than their
  // counts first: one request per object instead of two for every container.
  // Its states say whether it shows (a virtualised list's rows beyond its viewport do not).
  send(states_, kAccessible, "GetState", nullptr, nullptr);
  if (!inDocument_) {
    send(childCount_, kProperties, "Get", appendProperty, &kChildCount);
  } else {
    send(childList_, kAccessible, "GetChildren", nullptr, nullptr);
    listWithRequests_ = childList_.sent;
  }
}

void AtspiNode::request() {
  requestOwn();
  // A walk reads the siblings next: their requests travel while this one is answered.
  auto p = parent_.lock();
  if (!p || !p->childrenRead_) return;
  size_t first = indexInParent_ + 1;
  size_t end = std::min(p->children_.size(), first + AtspiSession::kLookahead);
  if (first >= end) return;
  if (p->byIndex_) p->locateChildren(first, end - first);
  for (size_t j = first; j < end; ++j) p->children_[j]->requestOwn();
}

Answer<uint32_t> AtspiNode::role() {
  if (!role_.settled) {
    request();
    Reply reply = settle(role_);
    DBusMessageIter iter;
    if (reply.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_UINT32) {
      dbus_uint32_t r = 0;
      dbus_message_iter_get_basic(&iter, &r);
      roleValue_ = r;
    } else if (role_.error == ReadError::Ok) {
      role_.error = ReadError::Failed;
    }
  }
  return {role_.error, roleValue_};
}

Answer<std::string> AtspiNode::name() { return readString(name_, nameValue_); }

Answer<std::string> AtspiNode::description() { return readString(description_, descriptionValue_); }

Answer<std::string> AtspiNode::readString(Field& field, std::string& value) {
  if (!field.settled) {
    request();
    Reply reply = settle(field);
    DBusMessageIter variant;
    if (propertyValue(reply, variant) && dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_STRING) {
      value = basicString(variant);
    } else if (field.error == ReadError::Ok) {
      field.error = ReadError::Failed;
    }
  }
  return {field.error, value};
}

Answer<std::optional<Rect>> AtspiNode::extents() { return readExtents(false); }

Answer<std::optional<Rect>> AtspiNode::extentsAlone() { return readExtents(true); }

Answer<std::optional<Rect>> AtspiNode::readExtents(bool alone) {
  if (!extents_.settled) {
    if (!alone) {
      request();
    } else if (!extents_.sent && !session_->unresponsive && !findPath(1).empty()) {
      extents_.call = session_->send(path_, kComponent, "GetExtents", timeoutMs(),
                                           appendCoordinateType, &session_->coordinateType());
      extents_.sent = extents_.call.sent();
    }
    Reply reply = settle(extents_);
    DBusMessageIter iter;
    if (reply.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRUCT) {
      DBusMessageIter rect;
      dbus_message_iter_recurse(&iter, &rect);
      dbus_int32_t v[4] = {0, 0, 0, 0};
      int n = 0;
      for (; n < 4 && dbus_message_iter_get_arg_type(&rect) == DBUS_TYPE_INT32; ++n) {
        dbus_message_iter_get_basic(&rect, &v[n]);
        dbus_message_iter_next(&rect);
      }
      // One the application has no box for (Firefox: not rendered, or not laid out yet) is
      // -1 x -1: no position, rather than a 1 x 1 box beside the window's corner. An object off
      // screen (a closed menu's item, GTK 2's row scrolled out of sight) reports INT_MIN: that
      // far outside every window is where it is, for the reader to leave out.
      if (n != 4) {
        extents_.error = ReadError::Failed;
      } else if (v[2] < 0 && v[3] < 0) {
        unboxed_ = true;
      } else {
        extentsValue_ = Rect{double(v[0]), double(v[1]), double(v[2]), double(v[3])};
      }
    } else if (extents_.error == ReadError::Ok) {
      extents_.error = ReadError::Failed;
    }
  }
  return {extents_.error, extentsValue_};
}

void AtspiNode::askForChildList() {
  if (childrenAsked_) return;
  childrenAsked_ = true;
  requestOwn();
  if (listWithRequests_) return;  // the list itself was asked for with the basic requests
  if (!childCount_.sent && !childCount_.settled && !session_->unresponsive && !path().empty()) {
    childCount_.call = session_->send(path_, kProperties, "Get", timeoutMs(), appendProperty, &kChildCount);
    childCount_.sent = childCount_.call.sent();
  }
  Reply count = settle(childCount_);
  DBusMessageIter value;
  if (!propertyValue(count, value) || dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_INT32) {
    childrenError_ = childCount_.error == ReadError::Ok ? ReadError::Failed : childCount_.error;
    return;
  }
  dbus_int32_t n = 0;
  dbus_message_iter_get_basic(&value, &n);
  childrenError_ = ReadError::Ok;
  childCountValue_ = n < 0 ? 0 : static_cast<uint32_t>(n);
  if (childCountValue_ > 0 && childCountValue_ <= AtspiSession::kWholeListLength && !session_->unresponsive) {
    childList_.call = session_->send(path(), kAccessible, "GetChildren", timeoutMs());
    childList_.sent = childList_.call.sent();
  }
}

void AtspiNode::readChildren() {
  request();
  takeChildList();
  if (auto p = parent_.lock(); p && p->childrenRead_) {
    // The siblings' lists travel while this one's subtree is read: their counts came with the
    // same batch as this one's.
    size_t end = std::min(p->children_.size(), indexInParent_ + 1 + AtspiSession::kLookahead);
    for (size_t j = indexInParent_ + 1; j < end; ++j) {
      AtspiNode& sibling = *p->children_[j];
      if (sibling.role_.sent) sibling.askForChildList();
    }
    // The next few siblings' subtrees move one step on, so that by the time the walk gets there
    // their objects have been asked for level by level while it read this one.
    end = std::min(end, indexInParent_ + 1 + kAdvanceSiblings);
    for (size_t j = indexInParent_ + 1; j < end; ++j) p->children_[j]->advance(kAdvanceDepth);
  }
}

void AtspiNode::advance(int depth) {
  if (depth <= 0 || session_->unresponsive) return;
  if (!role_.sent && !role_.settled) {
    requestOwn();
    return;
  }
  if (!childrenAsked_) {
    askForChildList();
    return;
  }
  // Only a short list's children: a long list is read as far as it is visited.
  if (!childrenRead_ && childList_.sent) takeChildList();
  if (!childrenRead_ || byIndex_) return;
  for (size_t i = 0; i < children_.size() && i < kAdvanceWidth; ++i) children_[i]->advance(depth - 1);
}

void AtspiNode::takeChildList() {
  if (childrenRead_) return;
  childrenRead_ = true;
  requestOwn();
  askForChildList();
  if (listWithRequests_) {
    if (takeWholeChildList()) return;
    // Refused: counted, then read as any other object's list.
    listWithRequests_ = false;
    childrenAsked_ = false;
    childList_ = Field();
    askForChildList();
  }
  if (childrenError_ != ReadError::Ok || childCountValue_ == 0) return;
  auto self = shared_from_this();
  if (childList_.sent) {
    Reply list = settle(childList_);
    DBusMessageIter iter;
    if (list.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_ARRAY) {
      DBusMessageIter array;
      dbus_message_iter_recurse(&iter, &array);
      while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
        DBusMessageIter ref;
        dbus_message_iter_recurse(&array, &ref);
        auto found = referencedObject(ref);
        if (found) adoptChild(self, session_->referenced(found->bus, found->path));
        dbus_message_iter_next(&array);
      }
      // An embedding socket counts the embedded object but lists it only by index.
      if (children_.empty() && childCountValue_ <= kSocketChildren) adoptChildrenByIndex();
      return;
    }
    // Gone, or not answering: no children. Any other refusal: try them one by one.
    if (childList_.error == ReadError::Gone || childList_.error == ReadError::NotAnswering) {
      childrenError_ = childList_.error;
      return;
    }
  }
  byIndex_ = true;
  size_t length = std::min(childCountValue_, kMaxChildren);
  children_.reserve(length);
  for (size_t i = 0; i < length; ++i) children_.push_back(std::make_shared<AtspiNode>(session_, self, i));
}

bool AtspiNode::takeWholeChildList() {
  Reply list = settle(childList_);
  DBusMessageIter iter;
  if (!list.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) {
    childrenError_ = childList_.error == ReadError::Ok ? ReadError::Failed : childList_.error;
    // Gone, or not answering: no children. Any other refusal: not taken.
    return childrenError_ == ReadError::Gone || childrenError_ == ReadError::NotAnswering;
  }
  childrenError_ = ReadError::Ok;
  auto self = shared_from_this();
  DBusMessageIter array;
  dbus_message_iter_recurse(&iter, &array);
  for (; dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT && children_.size() < kMaxChildren;
       dbus_message_iter_next(&array)) {
    DBusMessageIter ref;
    dbus_message_iter_recurse(&array, &ref);
    auto found = referencedObject(ref);
    if (found) adoptChild(self, session_->referenced(found->bus, found->path));
  }
  childCountValue_ = static_cast<uint32_t>(children_.size());
  // A long list is still read only as far as it is visited: its children's own requests wait
  // for the walk, and its part on screen is found by bisection.
  byIndex_ = children_.size() > AtspiSession::kWholeListLength;
  return true;
}

void AtspiNode::adoptChild(const std::shared_ptr<AtspiNode>& self, std::shared_ptr<AtspiNode> child) {
  if (!child) return;
  child->parent_ = self;
  child->inDocument_ = holdsWebContent();
  child->indexInParent_ = children_.size();
  children_.push_back(std::move(child));
}

void AtspiNode::adoptChildrenByIndex() {
  auto self = shared_from_this();
  for (uint32_t i = 0; i < childCountValue_; ++i) {
    auto index = static_cast<dbus_int32_t>(i);
    Reply reply = callOwn(kAccessible, "GetChildAtIndex", appendIndex, &index);
    DBusMessageIter iter;
    if (!reply.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRUCT) continue;
    DBusMessageIter ref;
    dbus_message_iter_recurse(&iter, &ref);
    auto found = referencedObject(ref);
    if (found) adoptChild(self, session_->referenced(found->bus, found->path));
  }
}

Answer<std::vector<std::shared_ptr<AtspiNode>>> AtspiNode::children() {
  if (!childrenWalked_) {
    childrenWalked_ = true;
    readChildren();
  }
  return {childrenError_, children_};
}

bool AtspiNode::childrenByIndex() {
  if (!childrenRead_) takeChildList();
  return byIndex_;
}

Reply AtspiNode::callOwn(const char* interface, const char* method, void (*append)(DBusMessageIter&, const void*),
                         const void* context) {
  if (session_->unresponsive || path().empty()) return {};
  return session_->call(path_, interface, method, timeoutMs(), append, context);
}

std::optional<uint64_t> AtspiNode::states() {
  if (!states_.settled) {
    request();
    if (!states_.sent && !session_->unresponsive && !path().empty()) {
      states_.call = session_->send(path_, kAccessible, "GetState", timeoutMs());
      states_.sent = states_.call.sent();
    }
    Reply reply = settle(states_);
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
      statesValue_ = bits;
    }
  }
  return statesValue_;
}

bool AtspiNode::unboxed() {
  extents();
  return unboxed_;
}

bool AtspiNode::hidden() {
  auto p = parent_.lock();
  if (!p || p->isApplication()) return false;
  // A web view's content, served by another process, leaves "visible" off containers on screen
  // (WebKit's scroll pane); an embedding socket reports no state at all.
  if (session_->embedded || inDocument_) return false;
  auto own = states();
  if (!own || *own == 0) return false;
  if ((*own & stateBit(ATSPI_STATE_VISIBLE)) == 0) return true;
  if (session_->unallocatedHidden()) {
    auto box = extents();
    if (box.ok() && box.value && box.value->width == 0 && box.value->height == 0) return true;
  }
  if ((*own & stateBit(ATSPI_STATE_SHOWING)) != 0) return false;
  // Not showing is also what a row scrolled out of its list says: only a menu's items, off
  // screen while it is closed, and a notebook's page other than the current one (GTK keeps it
  // "visible") are hidden by it.
  auto parentRole = p->role();
  return parentRole.ok() &&
         (isMenuRole(parentRole.value) || listsMenuItems(parentRole.value) || holdsOnePage(parentRole.value));
}

std::optional<std::string> AtspiNode::textContents() {
  if (!text_) {
    text_.emplace();
    Reply reply = callOwn("org.a11y.atspi.Text", "GetText", appendWholeText);
    DBusMessageIter iter;
    if (reply.firstArgument(iter) && dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_STRING) {
      *text_ = basicString(iter);
    }
  }
  return *text_;
}

std::optional<double> AtspiNode::currentValue() {
  if (!value_) {
    value_.emplace();
    Reply reply = callOwn(kProperties, "Get", appendProperty, &kCurrentValue);
    DBusMessageIter value;
    if (propertyValue(reply, value) && dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_DOUBLE) {
      double d = 0;
      dbus_message_iter_get_basic(&value, &d);
      *value_ = d;
    }
  }
  return *value_;
}

std::vector<std::shared_ptr<AtspiNode>> AtspiNode::relationTargets(uint32_t type) {
  std::vector<std::shared_ptr<AtspiNode>> out;
  Reply reply = callOwn(kAccessible, "GetRelationSet");
  DBusMessageIter iter;
  if (!reply.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_ARRAY) return out;
  DBusMessageIter relations;
  dbus_message_iter_recurse(&iter, &relations);
  for (; dbus_message_iter_get_arg_type(&relations) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&relations)) {
    DBusMessageIter relation;
    dbus_message_iter_recurse(&relations, &relation);
    if (dbus_message_iter_get_arg_type(&relation) != DBUS_TYPE_UINT32) continue;
    dbus_uint32_t kind = 0;
    dbus_message_iter_get_basic(&relation, &kind);
    dbus_message_iter_next(&relation);
    if (kind != type || dbus_message_iter_get_arg_type(&relation) != DBUS_TYPE_ARRAY) continue;
    DBusMessageIter targets;
    dbus_message_iter_recurse(&relation, &targets);
    for (; dbus_message_iter_get_arg_type(&targets) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&targets)) {
      DBusMessageIter ref;
      dbus_message_iter_recurse(&targets, &ref);
      auto found = referencedObject(ref);
      if (auto target = found ? session_->referenced(found->bus, found->path) : nullptr) out.push_back(target);
    }
  }
  return out;
}

bool AtspiNode::grabFocus() {
  Reply reply = callOwn(kComponent, "GrabFocus");
  DBusMessageIter iter;
  if (!reply.firstArgument(iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_BOOLEAN) return false;
  dbus_bool_t done = FALSE;
  dbus_message_iter_get_basic(&iter, &done);
  return done != FALSE;
}

}  // namespace platform::linux_impl
