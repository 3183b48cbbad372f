#pragma once
// The web document shown in a window: a browser's focused tab, or the web view that fills a
// desktop wrapper's window. Where a window shows one, that document stands for the window, so a
// reader of the page starts there and never visits the browser's own interface.
#include <memory>

#include "platform/atspi/atspi_node.h"

namespace platform::linux_impl {

// The outermost web document on screen in the window, found through the window's "embeds"
// relation (browsers name their focused tab's document so) or else by a bounded search of the
// window's tree; nothing when there is none, or when it covers less than half the window (a
// small web view inside a native window).
std::shared_ptr<AtspiNode> shownDocument(AtspiNode& frame);

}  // namespace platform::linux_impl
