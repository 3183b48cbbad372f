#pragma once
// The session's windows as the compositor lists them (foreign_toplevels.h), for the
// accessibility service (DesktopWindows) and as the workspace: the application of a window is
// its app id, its process the one toplevel_owners.h finds.
#include <functional>
#include <memory>
#include <string>

#include "platform/atspi/desktop_windows.h"
#include "platform/wayland/foreign_toplevels.h"
#include "platform/wayland/toplevel_owners.h"
#include "platform/workspace.h"

namespace platform::wayland_impl {

// One reading of the list shared by both services, and the order windows were last used in.
class ToplevelDesktop {
 public:
  // The list is bound when first read, so a process that never asks (the overlay) gets no
  // stream of window events.
  ToplevelDesktop(std::shared_ptr<WaylandConnection> wl, std::unique_ptr<ToplevelOwners> owners)
      : wl_(std::move(wl)), owners_(std::move(owners)) {}

  // Freshly read; bottom first: windows never seen active in the order they appeared, then
  // the others by when they were last active (the compositor tells no stacking).
  std::vector<Toplevel> stacking();
  // The last reading's window, read afresh when it is not there.
  std::optional<Toplevel> find(uint64_t id);
  // Not null: made only where ForeignToplevels::offered.
  ForeignToplevels& toplevels();
  ToplevelOwners& owners() { return *owners_; }

 private:
  std::shared_ptr<WaylandConnection> wl_;
  std::unique_ptr<ForeignToplevels> toplevels_;
  std::unique_ptr<ToplevelOwners> owners_;
  std::vector<Toplevel> last_;
};

std::shared_ptr<linux_impl::DesktopWindows> makeToplevelWindows(std::shared_ptr<ToplevelDesktop> desktop,
                                                               std::function<std::string()> announcedBus);
std::unique_ptr<Workspace> makeToplevelWorkspace(std::shared_ptr<ToplevelDesktop> desktop);

}  // namespace platform::wayland_impl
