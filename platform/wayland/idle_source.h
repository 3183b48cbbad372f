#pragma once
// Where a Wayland session learns how long ago the last input came, when the kernel's devices
// cannot be read: every kind of input counts, synthetic included.
#include <string>

namespace platform::wayland_impl {

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // Seconds since the last input; `unknown` when none is known.
  virtual double secondsSinceInput(double unknown) = 0;
  // What the signal is, for the diagnosis: "ext-idle-notify-v1", "org_kde_kwin_idle",
  // "org.gnome.Mutter.IdleMonitor".
  virtual std::string name() const = 0;
};

}  // namespace platform::wayland_impl
