#pragma once
// Factories of the Linux desktop services. Each gets the shared X connection (never null here;
// without a display the empty desktop is used instead) and the process's system services.
#include <memory>

#include "platform/x11/x_connection.h"
#include "platform/platform.h"

namespace platform::linux_impl {

std::unique_ptr<Application> makeX11Application(std::shared_ptr<XConnection> x, Clock& clock, Processes& processes);
std::unique_ptr<Input> makeX11Input(std::shared_ptr<XConnection> x, Clock& clock);
std::unique_ptr<Workspace> makeEwmhWorkspace(std::shared_ptr<XConnection> x);

}  // namespace platform::linux_impl
