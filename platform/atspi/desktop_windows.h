#pragma once
// What the accessibility service needs of the session beyond the accessibility bus: the top-level
// windows the compositor or window manager lists (to give AT-SPI frames their stacking order,
// tell the active one and activate them) and where the session announces the bus. X11 answers
// from EWMH; a session that lists nothing answers with nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/geometry.h"

namespace platform::linux_impl {

class DesktopWindows {
 public:
  using WindowId = uint64_t;
  virtual ~DesktopWindows() = default;

  // The accessibility bus address the session itself announces (X: the root window's
  // AT_SPI_BUS); empty when it announces none.
  virtual std::string announcedBusAddress() = 0;

  virtual std::optional<WindowId> activeWindow() = 0;
  // Top-level client windows, bottom first.
  virtual std::vector<WindowId> stackingList() = 0;
  // 0 when unknown.
  virtual pid_t ownerPid(WindowId w) = 0;
  virtual std::optional<std::string> title(WindowId w) = 0;
  // In the desktop's coordinates, as AT-SPI extents are.
  virtual std::optional<Rect> frame(WindowId w) = 0;
  // Whether the process has a pop-up (an open menu) on screen now.
  virtual bool hasMappedPopup(pid_t pid) = 0;
  // False when nothing could be asked.
  virtual bool requestActivation(WindowId w) = 0;
};

// A session that lists no windows.
class NoDesktopWindows : public DesktopWindows {
 public:
  std::string announcedBusAddress() override { return {}; }
  std::optional<WindowId> activeWindow() override { return std::nullopt; }
  std::vector<WindowId> stackingList() override { return {}; }
  pid_t ownerPid(WindowId) override { return 0; }
  std::optional<std::string> title(WindowId) override { return std::nullopt; }
  std::optional<Rect> frame(WindowId) override { return std::nullopt; }
  bool hasMappedPopup(pid_t) override { return false; }
  bool requestActivation(WindowId) override { return false; }
};

}  // namespace platform::linux_impl
