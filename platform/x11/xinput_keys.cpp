#include "platform/x11/xinput_keys.h"


#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace platform::linux_impl {

unsigned long keySymFor(Key key) {
  switch (key) {
    case Key::Escape:
      break;
  }
  return XK_Escape;
}

XKeyPoster::XKeyPoster(std::shared_ptr<XConnection> x) : x_(std::move(x)) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  available_ = XTestQueryExtension(x_->display(), &event, &error, &major, &minor) != 0;
}

bool XKeyPoster::postKey(pid_t pid, Key key, bool down) {
  if (!available_ || pid < 1) return false;
  const unsigned code = XKeysymToKeycode(x_->display(), keySymFor(key));
  if (code == 0) return false;
  // A key this process pressed is always released, wherever the focus went meanwhile: a key
  // left down would repeat into whichever window has the focus.
  const bool releasesOwnPress = !down && pressed_.count(code) != 0;
  if (!releasesOwnPress && !processHoldsKeyboard(pid)) return false;
  XTestFakeKeyEvent(x_->display(), code, down ? True : False, CurrentTime);
  XFlush(x_->display());
  if (down) {
    pressed_.insert(code);
  } else {
    pressed_.erase(code);
  }
  return true;
}

std::optional<pid_t> XKeyPoster::windowPid(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::optional<pid_t> pid;
  if (XGetWindowProperty(x_->display(), window, x_->atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == XSuccess &&
      type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr) {
    // Format 32 properties come as longs.
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return pid;
}

std::optional<pid_t> XKeyPoster::focusPid() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(x_->display(), &focus, &revert);
  // No focus, or the focus follows the pointer: no single window is sure to get the key.
  if (focus == None || focus == PointerRoot || focus == x_->root()) return std::nullopt;
  for (Window w = focus; w != None && w != x_->root();) {
    if (auto pid = windowPid(w)) return pid;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x_->display(), w, &root, &parent, &children, &count) == 0) return std::nullopt;
    if (children != nullptr) XFree(children);
    w = parent;
  }
  return std::nullopt;
}

bool XKeyPoster::openMenuHoldsKeyboard(pid_t pid) {
  // An open menu is a mapped override-redirect window of the process.
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x_->display(), x_->root(), &root, &parent, &children, &count) == 0) return false;
  bool menuShown = false;
  for (unsigned i = count; i-- > 0 && !menuShown;) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x_->display(), children[i], &attributes) == 0) continue;
    if (!attributes.override_redirect || attributes.map_state != IsViewable) continue;
    menuShown = windowPid(children[i]) == pid;
  }
  if (children != nullptr) XFree(children);
  if (!menuShown) return false;
  // Someone holds the keyboard: with the process's menu up, that is the menu. A grab that
  // succeeds here means nobody did; it is let go at once.
  const int grab = XGrabKeyboard(x_->display(), x_->root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (grab == GrabSuccess) {
    XUngrabKeyboard(x_->display(), CurrentTime);
    XFlush(x_->display());
    return false;
  }
  return grab == AlreadyGrabbed;
}

bool XKeyPoster::processHoldsKeyboard(pid_t pid) {
  if (pid < 1) return false;
  x_->resetErrors();
  if (focusPid() == pid) return true;
  return openMenuHoldsKeyboard(pid);
}

}  // namespace platform::linux_impl
