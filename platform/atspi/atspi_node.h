#pragma once
// The accessible objects of one application, read with the requests that libatspi itself sends
// for each piece (a property's Get, GetRole, GetExtents, GetState, ChildCount, GetChildren of a
// short list, GetChildAtIndex), never a bulk request that a toolkit may not implement (Qt 5
// crashes on Properties.GetAll). Each piece is asked for when first wanted, together with the
// same pieces of the siblings that a walk reads next, and is kept; a request that fails costs
// that piece only. A long list's children are found one index at a time, so reading a list
// costs what is read of it, not its length.
#include "platform/atspi/atspi_requests.h"
#include "platform/atspi/atspi_session.h"

#include <atspi/atspi-constants.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.h"

namespace platform::linux_impl {

inline uint64_t stateBit(AtspiStateType s) { return uint64_t{1} << static_cast<unsigned>(s); }

using atspi_requests::ReadError;

// What one read gave: the value, or why there is none.
template <class T>
struct Answer {
  ReadError error = ReadError::Failed;
  T value{};
  bool ok() const { return error == ReadError::Ok; }
};

class AtspiNode : public NodeRef, public std::enable_shared_from_this<AtspiNode> {
 public:
  AtspiNode(std::shared_ptr<AtspiSession> session, std::string path, bool isApplication)
      : session_(std::move(session)), path_(std::move(path)), located_(true), isApplication_(isApplication) {}
  // A child known so far only by its place among its parent's children.
  AtspiNode(std::shared_ptr<AtspiSession> session, const std::shared_ptr<AtspiNode>& parent, size_t index)
      : session_(std::move(session)), parent_(parent), indexInParent_(index), inDocument_(parent->holdsWebContent()) {}

  AtspiSession& session() { return *session_; }
  bool isApplication() const { return isApplication_; }
  std::shared_ptr<AtspiNode> parent() const { return parent_.lock(); }
  // The object path, found first when the node is known only by its place; empty when the
  // object cannot be found.
  const std::string& path();

  Answer<uint32_t> role();
  // Whether the role has been read already (reading it costs nothing more then).
  bool roleKnown() const { return role_.settled && role_.error == ReadError::Ok; }
  // A web document, or inside one as far as the walk has seen: a page's hidden content is left
  // out of its tree by the browser, so its children's visibility need not be asked for.
  bool holdsWebContent() const { return inDocument_ || (roleKnown() && roleValue_ == ATSPI_ROLE_DOCUMENT_WEB); }
  Answer<std::string> name();
  Answer<std::string> description();
  // Screen coordinates; no rectangle for an object that is not on screen.
  Answer<std::optional<Rect>> extents();
  // The same, asked for this node alone: a probe into a long list reads nothing around it.
  Answer<std::optional<Rect>> extentsAlone();
  // The application has no box for the object (its extents are -1 x -1): it is not rendered,
  // or not laid out yet, and what it says of its texts is not what shows.
  bool unboxed();
  Answer<std::vector<std::shared_ptr<AtspiNode>>> children();
  // Whether the children come from one short list (all read) or are found one by one.
  bool childrenByIndex();

  // Asked for with the role, then kept.
  std::optional<uint64_t> states();
  // Not on screen as the toolkit says, so absent as a hidden view is: without the "visible"
  // state (Qt's hidden widgets, a stack's other pages), or without "showing" a menu's item (the
  // menu is closed) or a notebook's page (another page is the current one); in GTK 4, which
  // never says "showing", a widget of no size at all. A window, the application's child, is never hidden here; nor is an element
  // whose states cannot be read or are empty, or one a web view's web process serves.
  bool hidden();
  // Sends the basic requests (see request()) for this node alone.
  void prefetch() { requestOwn(); }

  // Read when wanted, one call each, then kept.
  std::optional<std::string> textContents();
  std::optional<double> currentValue();
  // Not kept: the targets of the node's relations of one type (an ATSPI_RELATION_ value).
  std::vector<std::shared_ptr<AtspiNode>> relationTargets(uint32_t type);
  // Not kept: a component's focus request.
  bool grabFocus();

 private:
  struct Field {
    PendingCall call;
    bool sent = false;
    bool settled = false;
    ReadError error = ReadError::Failed;
  };

  int timeoutMs() const;
  // Sends the basic requests (role, name, description, extents, states, child count) if not yet sent,
  // for this node and the siblings a walk reads next.
  void request();
  void requestOwn();
  Reply settle(Field& field);
  // Reads the child count and, for a short list, sends GetChildren (no wait for it).
  void askForChildList();
  // Parses this node's child list (waiting for it), no more.
  void takeChildList();
  // The same for an object whose list was asked for with its basic requests (a page's); false
  // when the application refused the list, which is then read as any other.
  bool takeWholeChildList();
  // Finds a short list's children one index at a time, each wherever it is served.
  void adoptChildrenByIndex();
  // Takes an object of any process (an embedded one too) as the next child.
  void adoptChild(const std::shared_ptr<AtspiNode>& self, std::shared_ptr<AtspiNode> child);
  // Reads the children for a walk: this node's list, and the siblings' reading moved on.
  void readChildren();
  // Moves the reading of a subtree the walk reaches soon one step on: its requests, then its
  // child count and list, then its children's, each step waiting only for what an earlier step
  // asked for.
  void advance(int depth);
  const std::string& findPath(size_t batch);
  Answer<std::optional<Rect>> readExtents(bool alone);
  Answer<std::string> readString(Field& field, std::string& value);
  // One call on this object, waited for; nothing once the application stopped answering.
  Reply callOwn(const char* interface, const char* method, void (*append)(DBusMessageIter&, const void*) = nullptr,
                const void* context = nullptr);
  // Sends GetChildAtIndex for the children from `first` on that are not located yet.
  void locateChildren(size_t first, size_t count);

  std::shared_ptr<AtspiSession> session_;
  std::string path_;
  bool located_ = false;
  bool isApplication_ = false;
  std::weak_ptr<AtspiNode> parent_;
  size_t indexInParent_ = 0;
  bool inDocument_ = false;
  Field where_;  // GetChildAtIndex on the parent, for a node known by its place

  Field role_, name_, description_, extents_, states_, childCount_, childList_;
  uint32_t roleValue_ = 0;
  std::string nameValue_, descriptionValue_;
  std::optional<Rect> extentsValue_;
  bool unboxed_ = false;
  uint32_t childCountValue_ = 0;
  bool childrenAsked_ = false;
  bool listWithRequests_ = false;  // the child list was asked for with the basic requests
  bool childrenRead_ = false;
  bool childrenWalked_ = false;
  bool byIndex_ = false;
  ReadError childrenError_ = ReadError::Failed;
  std::vector<std::shared_ptr<AtspiNode>> children_;

  std::optional<uint64_t> statesValue_;
  std::optional<std::optional<std::string>> text_;
  std::optional<std::optional<double>> value_;
};

}  // namespace platform::linux_impl
