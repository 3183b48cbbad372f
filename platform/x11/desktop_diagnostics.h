#pragma once
// The Linux desktop as `watchpane doctor` sees it: the X display and its extensions, the window
// manager, the compositor, the accessibility bus and the kernel's input devices.
#include <memory>

#include "platform/diagnostics.h"
#include "platform/x11/x_connection.h"

namespace platform::linux_impl {

// x is null when no display could be reached.
std::unique_ptr<Diagnostics> makeLinuxDiagnostics(std::shared_ptr<XConnection> x);

}  // namespace platform::linux_impl
