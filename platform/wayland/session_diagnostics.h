#pragma once
// What doctor is told of the session: the desktop's own diagnostics, with which desktop the
// overlay stands on and what tells it of the person's input there, looked at when asked.
#include <functional>
#include <memory>

#include "platform/diagnostics.h"

namespace platform::wayland_impl {

std::unique_ptr<Diagnostics> withSession(std::unique_ptr<Diagnostics> desktop, std::function<SessionFacts()> session);

}  // namespace platform::wayland_impl
