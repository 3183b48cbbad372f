#include "platform/atspi/atspi_documents.h"

#include <atspi/atspi-constants.h>

#include "platform/atspi/atspi_requests.h"
#include "platform/atspi/atspi_roles.h"

namespace platform::linux_impl {

using namespace atspi_requests;

namespace {

// Bound of the search, in objects: a browser's own interface above its document is a few
// hundred at most.
constexpr size_t kSearchLimit = 800;

bool isDocumentRole(uint32_t role) { return role == ATSPI_ROLE_DOCUMENT_WEB; }

// Whether the node is a document on screen.
bool isShownDocument(AtspiNode& node) {
  auto role = node.role();
  if (!role.ok() || !isDocumentRole(role.value) || node.hidden()) return false;
  auto states = node.states();
  return states && (*states & stateBit(ATSPI_STATE_SHOWING)) != 0;
}

double area(const std::optional<Rect>& r) { return r ? r->width * r->height : 0; }

// Big enough to stand for the window.
bool fillsWindow(AtspiNode& document, AtspiNode& frame) {
  auto own = document.extents();
  auto window = frame.extents();
  if (!own.ok() || !own.value) return false;
  if (!window.ok() || !window.value) return true;
  return area(own.value) * 2 >= area(window.value);
}

std::shared_ptr<AtspiNode> embeddedDocument(AtspiNode& frame) {
  for (auto& target : frame.relationTargets(ATSPI_RELATION_EMBEDS)) {
    if (isShownDocument(*target)) return target;
  }
  return nullptr;
}

// Breadth first, so the outermost document is met before any document inside it (a frame).
std::shared_ptr<AtspiNode> searchedDocument(AtspiNode& frame) {
  auto top = frame.children();
  if (!top.ok()) return nullptr;
  std::vector<std::shared_ptr<AtspiNode>> queue(top.value.begin(), top.value.end());
  for (size_t i = 0; i < queue.size() && i < kSearchLimit; ++i) {
    auto node = queue[i];
    auto role = node->role();
    if (!role.ok() || node->hidden()) continue;
    if (isDocumentRole(role.value)) {
      if (isShownDocument(*node)) return node;
      continue;  // a hidden tab's document and all inside it
    }
    // Lists, tables and texts hold data, not the document.
    if (holdsNoMenus(role.value)) continue;
    auto children = node->children();
    if (!children.ok()) continue;
    for (const auto& child : children.value) {
      if (queue.size() >= kSearchLimit) break;
      queue.push_back(child);
    }
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<AtspiNode> shownDocument(AtspiNode& frame) {
  auto document = embeddedDocument(frame);
  if (!document) document = searchedDocument(frame);
  if (document && !fillsWindow(*document, frame)) return nullptr;
  return document;
}

}  // namespace platform::linux_impl
