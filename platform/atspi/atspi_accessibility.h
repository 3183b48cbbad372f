#pragma once
// The accessibility service over AT-SPI: the bus, application nodes, their typed reads, activation.
#include <memory>

#include "platform/accessibility.h"
#include "platform/atspi/desktop_windows.h"

namespace platform::linux_impl {

std::unique_ptr<Accessibility> makeAtspiAccessibility(std::shared_ptr<DesktopWindows> desktop);

}  // namespace platform::linux_impl
