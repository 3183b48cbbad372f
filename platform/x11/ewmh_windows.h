#pragma once
// What the window manager and the clients say about top-level windows (EWMH and ICCCM
// properties), shared by the workspace and the accessibility services. Every read tolerates a
// window that is gone: it gives an absent value.
#include "platform/x11/x_connection.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/geometry.h"

namespace platform::linux_impl {

class EwmhWindows {
 public:
  explicit EwmhWindows(std::shared_ptr<XConnection> x) : x_(std::move(x)) {}

  XConnection& connection() { return *x_; }

  // _NET_ACTIVE_WINDOW; nothing when unset or None.
  std::optional<Window> activeWindow();
  // _NET_CLIENT_LIST, in the window manager's order.
  std::vector<Window> clientList();
  // _NET_CLIENT_LIST_STACKING, bottom first.
  std::vector<Window> stackingList();
  // The window manager's check window: _NET_SUPPORTING_WM_CHECK on the root, naming a window
  // whose own property names itself (a stale value left by a window manager that died does not).
  std::optional<Window> supportingWmCheck();
  // _NET_SUPPORTED: the hints the window manager says it keeps.
  std::vector<Atom> supported();

  // The process that owns the window: the X-Resource extension's client id where the server
  // has it (the connection's peer, which the client cannot lie about), else _NET_WM_PID.
  // 0 when neither says.
  pid_t ownerPid(Window w);

  // UTF-8 text of a text property: UTF8_STRING as it is, STRING (Latin-1) converted.
  std::optional<std::string> textProperty(Window w, const char* name);
  // The class part of WM_CLASS, as UTF-8.
  std::optional<std::string> wmClassClass(Window w) { return wmClassPart(w, 1); }
  // The instance part of WM_CLASS, as UTF-8.
  std::optional<std::string> wmClassInstance(Window w) { return wmClassPart(w, 0); }
  // _NET_WM_NAME, else WM_NAME.
  std::optional<std::string> title(Window w);
  // The window's outer frame in root coordinates (its position minus _NET_FRAME_EXTENTS).
  std::optional<Rect> frame(Window w);

  // Override-redirect windows of the process that are mapped now (its open pop-up menus).
  bool hasMappedPopup(pid_t pid);

  // Asks the window manager to activate the window (_NET_ACTIVE_WINDOW, source indication 2,
  // as a pager or other tool acting for the person). False when nothing could be sent.
  bool requestActivation(Window w);

 private:
  // The instance (0) or the class (1) of WM_CLASS, "instance\0class\0"; nothing when empty.
  std::optional<std::string> wmClassPart(Window w, int part);
  std::vector<unsigned long> cardinals(Window w, const char* name, Atom type);
  std::shared_ptr<XConnection> x_;
};

// The text with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(const std::string& bytes);

}  // namespace platform::linux_impl
