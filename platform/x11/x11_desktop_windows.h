#pragma once
// The accessibility service's view of the X desktop: EWMH's client windows and the root window's
// announcement of the accessibility bus.
#include <memory>

#include "platform/atspi/desktop_windows.h"
#include "platform/x11/x_connection.h"

namespace platform::linux_impl {

std::shared_ptr<DesktopWindows> makeX11DesktopWindows(std::shared_ptr<XConnection> x);

// The root window's AT_SPI_BUS property; empty when unset.
std::string rootWindowBusAddress(XConnection& x);

}  // namespace platform::linux_impl
