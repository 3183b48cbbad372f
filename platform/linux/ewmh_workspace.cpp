#include "platform/linux/desktop_services.h"
#include "platform/linux/empty_desktop.h"

namespace platform::linux_impl {

std::unique_ptr<Workspace> makeEwmhWorkspace(std::shared_ptr<XConnection>) { return std::make_unique<EmptyWorkspace>(); }

}  // namespace platform::linux_impl
