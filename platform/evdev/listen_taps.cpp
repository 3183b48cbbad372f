#include "platform/evdev/listen_taps.h"

#include <algorithm>

namespace platform::linux_impl {

InputOrigin ListenTaps::kernelOrigin(bool software) {
  return software ? InputOrigin::software("a kernel device made by software") : InputOrigin::person("a physical kernel device");
}

void ListenTaps::deliver(const InputEvent& event) {
  // Taken out first: a listener may create or drop watches.
  std::erase_if(taps_, [](const std::weak_ptr<ListenTap>& t) { return t.expired(); });
  std::vector<std::shared_ptr<ListenTap>> receivers;
  for (const auto& weak : taps_) {
    auto tap = weak.lock();
    if (tap && tap->kinds.contains(event.kind)) receivers.push_back(std::move(tap));
  }
  for (const auto& tap : receivers) tap->listener(event);
}

void ListenTaps::deliverKernel(const std::vector<KernelEvent>& events) {
  for (const KernelEvent& k : events) {
    if (!k.kind) continue;
    InputEvent event;
    event.kind = *k.kind;
    event.origin = kernelOrigin(k.software);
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
  event.kind = InputKind::KeyDown;
  event.origin = InputOrigin::person("a key or button held on a physical device");
  deliver(event);
}

double ListenTaps::secondsUntilHeldDue(bool holding, double now) const {
  if (!holding) return 1.0e9;
  return std::max(0.0, heldDeliveredAt_ + heldRepeatSec - now);
}

}  // namespace platform::linux_impl
