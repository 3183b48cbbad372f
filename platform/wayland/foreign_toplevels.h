#pragma once
// The session's top-level windows as the compositor lists them to an ordinary client: wlroots'
// foreign-toplevel management (title, app id, activated state, activation on the seat), else
// the foreign-toplevel list (title and app id only).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/wayland_connection.h"

namespace platform::wayland_impl {

struct Toplevel {
  uint64_t id = 0;  // ours, never reused within the process
  std::string appId;
  std::string title;
  bool activated = false;
  bool minimized = false;
  // When it was last seen becoming active (0: never): the order windows were last used in.
  uint64_t activatedAt = 0;
};

class ForeignToplevels {
 public:
  // Nothing when the compositor offers neither protocol.
  static std::unique_ptr<ForeignToplevels> bind(std::shared_ptr<WaylandConnection> wl);
  // The protocol bind() would take (as protocol() names it), without binding anything; null
  // when the compositor offers neither.
  static const char* offered(const WaylandConnection& wl);
  virtual ~ForeignToplevels() = default;

  // "wlr-foreign-toplevel-management" or "ext-foreign-toplevel-list".
  virtual const char* protocol() const = 0;
  // Whether the compositor tells the active window and takes activation requests.
  virtual bool manages() const = 0;
  // The windows now, in the order they appeared, after what the compositor has sent so far.
  virtual std::vector<Toplevel> list() = 0;
  // Asks for the window to be activated on the seat (restored first when minimised); false
  // when nothing could be asked.
  virtual bool activate(uint64_t id) = 0;
};

}  // namespace platform::wayland_impl
