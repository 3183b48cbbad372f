#pragma once
// The compositor's idle signal: ext-idle-notify-v1 where offered, else the older KDE idle
// protocol. It stands in for per-type idle counters when the kernel's input devices cannot be
// read; every kind of input resets it, synthetic included.
#include <memory>
#include <string>

#include "platform/system.h"
#include "platform/wayland/idle_source.h"
#include "platform/wayland/idle_timeline.h"
#include "platform/wayland/wayland_connection.h"

struct ext_idle_notification_v1;
struct org_kde_kwin_idle_timeout;

namespace platform::wayland_impl {

class IdleSignal : public IdleSource {
 public:
  // Nothing when the compositor offers neither protocol or has no seat.
  static std::unique_ptr<IdleSignal> create(std::shared_ptr<WaylandConnection> wl, Clock& clock);
  ~IdleSignal() override;
  IdleSignal(const IdleSignal&) = delete;
  IdleSignal& operator=(const IdleSignal&) = delete;

  // Seconds since the last input the compositor saw; `unknown` before any was seen.
  double secondsSinceInput(double unknown) override;
  std::string name() const override { return protocol_; }

  // From the listeners.
  void idled();
  void resumed();

 private:
  IdleSignal(std::shared_ptr<WaylandConnection> wl, Clock& clock);
  std::shared_ptr<WaylandConnection> wl_;
  Clock& clock_;
  IdleTimeline timeline_;
  std::string protocol_;
  ext_idle_notification_v1* ext_ = nullptr;
  org_kde_kwin_idle_timeout* kde_ = nullptr;
};

}  // namespace platform::wayland_impl
