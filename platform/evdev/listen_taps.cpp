#include "platform/evdev/listen_taps.h"

#include <algorithm>

namespace platform::linux_impl {

std::shared_ptr<RunLoopSource> ListenTaps::sourceFor(EventTap& tap) {
  auto* ours = dynamic_cast<ListenTap*>(&tap);
  if (ours == nullptr) return nullptr;
  return std::make_shared<ListenTapSource>(ours->shared_from_this());
}

void ListenTaps::sourceAdded(RunLoopSource& source) {
  if (auto* ours = dynamic_cast<ListenTapSource*>(&source)) ours->tap->sourceAdded = true;
}

void ListenTaps::enable(EventTap& tap, bool enable) {
  if (auto* ours = dynamic_cast<ListenTap*>(&tap)) ours->enabled = enable;
}

void ListenTaps::deliver(const InputEvent& event) {
  // Taken out first: a callback may create or drop taps.
  std::erase_if(taps_, [](const std::weak_ptr<ListenTap>& t) { return t.expired(); });
  std::vector<std::shared_ptr<ListenTap>> receivers;
  for (const auto& weak : taps_) {
    auto tap = weak.lock();
    if (tap && tap->enabled && tap->sourceAdded && event.type < 64 && ((tap->mask >> event.type) & 1u) != 0) {
      receivers.push_back(std::move(tap));
    }
  }
  for (const auto& tap : receivers) tap->callback(event.type, event);
}

void ListenTaps::deliverKernel(const std::vector<KernelEvent>& events) {
  for (const KernelEvent& k : events) {
    if (k.type == 0) continue;
    InputEvent event;
    event.type = k.type;
    event.sourceUnixProcessId = k.sourceUnixProcessId;
    event.sourceUserData = 0;  // the kernel carries no poster's data
    event.deltaX = k.deltaX;
    event.deltaY = k.deltaY;
    deliver(event);
  }
}

void ListenTaps::serveHeld(bool holding, double now) {
  if (!holding) return;
  if (now - heldDeliveredAt_ < heldRepeatSec && now >= heldDeliveredAt_) return;
  heldDeliveredAt_ = now;
  InputEvent event;
  event.type = eventtype::KeyDown;
  event.sourceUnixProcessId = 0;
  deliver(event);
}

double ListenTaps::secondsUntilHeldDue(bool holding, double now) const {
  if (!holding) return 1.0e9;
  return std::max(0.0, heldDeliveredAt_ + heldRepeatSec - now);
}

}  // namespace platform::linux_impl
