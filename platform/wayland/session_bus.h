#pragma once
// The few requests to the session bus that a Wayland session's workspace makes: which process
// owns an application's well-known name (a GTK application owns its application id), asking an
// application to activate itself, and KWin's scripting. Nothing is ever started: every request
// goes without auto-start.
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
  // org.freedesktop.Application.Activate of the application at that id, with the activation
  // token (under both names toolkits read) when there is one; false when no answer came.
  virtual bool activateApplication(const std::string& appId, const std::string& token) = 0;
  // KWin's org.kde.kwin.Scripting: loads the script file under that plugin name, runs it (the
  // answer comes once KWin has evaluated it) and unloads it; false when KWin did not run it.
  virtual bool runKWinScript(const std::string& file, const std::string& pluginName) = 0;
};

}  // namespace platform::wayland_impl
