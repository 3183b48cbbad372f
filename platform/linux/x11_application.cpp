#include "platform/linux/desktop_services.h"
#include "platform/linux/empty_desktop.h"

namespace platform::linux_impl {

std::unique_ptr<Application> makeX11Application(std::shared_ptr<XConnection>, Clock& clock, Processes& processes) {
  return std::make_unique<EmptyApplication>(clock, processes);
}

}  // namespace platform::linux_impl
