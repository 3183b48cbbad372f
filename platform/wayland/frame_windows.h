#pragma once
// The session's windows as the accessibility tree tells them, where the compositor lists none
// to an ordinary client or does not say which one is active (GNOME, KDE Plasma, weston): each
// application's top-level windows, the one in the "active" state in front, a window's name its
// title. Windows are brought to the front through what the session lets an ordinary client
// use: KWin's scripting on KDE Plasma, else the application's own
// org.freedesktop.Application.Activate with an activation token from the compositor, else the
// window's focus request through accessibility. Whether the window then comes to the front is
// the compositor's decision; the callers look at the active window afterwards.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/atspi/atspi_bus.h"
#include "platform/atspi/atspi_node.h"
#include "platform/atspi/desktop_windows.h"
#include "platform/wayland/session_bus.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/workspace.h"

namespace platform::wayland_impl {

struct Frame {
  uint64_t id = 0;  // ours: one per accessible object, never reused within the process
  pid_t pid = 0;
  std::string title;
  bool active = false;
  // When this process last saw it become active (0: never): the order windows were used in.
  uint64_t activeAt = 0;
  std::shared_ptr<linux_impl::AtspiNode> node;
};

class FrameDesktop {
 public:
  // `wl` may be null (no compositor to ask for activation tokens); `announced`: where the
  // session says the accessibility bus is, may be empty.
  FrameDesktop(std::shared_ptr<WaylandConnection> wl, std::function<std::string()> announced)
      : wl_(std::move(wl)), announced_(std::move(announced)) {}

  // Freshly read, in the order the registry lists the applications.
  std::vector<Frame> frames();
  // Freshly read; bottom first: windows never seen active in the registry's order, then the
  // others by when they were last seen active (no stacking order is told).
  std::vector<Frame> stacking();
  // The last reading's window, read afresh when it is not there.
  std::optional<Frame> find(uint64_t id);
  // Asks for the window to come to the front; false when nothing could be asked.
  bool activate(uint64_t id);

  // The application's identifier: the GTK application id it registered on the session bus
  // (as X names it), else what the session recorded of its process (Flatpak id, systemd
  // scope, desktop file), else its accessible name (Qt's application name), else its program.
  std::optional<std::string> identifierOf(pid_t pid);
  // Its accessible name; nothing when it has none.
  std::optional<std::string> nameOf(pid_t pid);

 private:
  SessionBus* sessionBus();
  const std::vector<std::string>& gtkIdsOf(pid_t pid);

  std::shared_ptr<WaylandConnection> wl_;
  std::function<std::string()> announced_;
  bool busChecked_ = false;
  std::unique_ptr<linux_impl::AtspiBus> bus_;
  bool sessionChecked_ = false;
  std::unique_ptr<SessionBus> sessionBus_;
  std::map<std::string, pid_t> pids_;              // by bus name
  std::set<std::string> silent_;                   // bus names that stopped answering
  std::map<std::string, uint64_t> ids_;            // by bus name and object path
  std::map<pid_t, std::string> names_;
  std::map<pid_t, std::vector<std::string>> gtkIds_;
  std::map<uint64_t, uint64_t> activeAt_;
  uint64_t lastActivation_ = 0;
  std::vector<Frame> last_;
};

// How restore brings windows to the front without a window protocol, as doctor names it:
// "KWin scripting", "application activation with a token" (the compositor offers
// xdg-activation-v1) or "application activation".
std::string frameActivationMeans(const WaylandConnection* wl);

std::shared_ptr<linux_impl::DesktopWindows> makeFrameWindows(std::shared_ptr<FrameDesktop> desktop,
                                                            std::function<std::string()> announcedBus);
std::unique_ptr<Workspace> makeFrameWorkspace(std::shared_ptr<FrameDesktop> desktop);

}  // namespace platform::wayland_impl
