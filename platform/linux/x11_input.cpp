#include "platform/linux/desktop_services.h"
#include "platform/linux/empty_desktop.h"

namespace platform::linux_impl {

std::unique_ptr<Input> makeX11Input(std::shared_ptr<XConnection>, Clock&) { return std::make_unique<EmptyInput>(); }

}  // namespace platform::linux_impl
