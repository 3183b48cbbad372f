#pragma once
// The few requests to the session bus that a Wayland session's workspace makes: which process
// owns an application's well-known name (a GTK application owns its application id). Nothing
// is ever started: every request goes without auto-start.
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::wayland_impl {

class SessionBus {
 public:
  // Nothing without a session bus to reach.
  static std::unique_ptr<SessionBus> connect();
  virtual ~SessionBus() = default;

  // The process that owns the name now; 0 when none does or the name is no bus name.
  virtual pid_t ownerOf(const std::string& name) = 0;
  // The GTK application ids the process registered: the names it owns on the session bus at
  // which a GTK application answers (org.gtk.Application). X tells the same id in a window
  // property; Wayland windows carry the program's name unless the application sets it.
  virtual std::vector<std::string> gtkApplicationIdsOf(pid_t pid) = 0;
};

}  // namespace platform::wayland_impl
