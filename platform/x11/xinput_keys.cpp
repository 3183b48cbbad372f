#include "platform/x11/xinput_keys.h"

#include <array>
#include <utility>

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace platform::linux_impl {

std::optional<unsigned long> keySymForVirtualKey(uint16_t virtualKey) {
  // The desktop's virtual key codes name physical keys of the ANSI layout; X names keys by
  // symbol, so the table has to match those codes exactly.
  static constexpr std::array<std::pair<uint16_t, unsigned long>, 68> table{{
      {0, XK_a},          {1, XK_s},          {2, XK_d},           {3, XK_f},         {4, XK_h},
      {5, XK_g},          {6, XK_z},          {7, XK_x},           {8, XK_c},         {9, XK_v},
      {11, XK_b},         {12, XK_q},         {13, XK_w},          {14, XK_e},        {15, XK_r},
      {16, XK_y},         {17, XK_t},         {18, XK_1},          {19, XK_2},        {20, XK_3},
      {21, XK_4},         {22, XK_6},         {23, XK_5},          {24, XK_equal},    {25, XK_9},
      {26, XK_7},         {27, XK_minus},     {28, XK_8},          {29, XK_0},        {30, XK_bracketright},
      {31, XK_o},         {32, XK_u},         {33, XK_bracketleft}, {34, XK_i},       {35, XK_p},
      {36, XK_Return},    {37, XK_l},         {38, XK_j},          {39, XK_apostrophe}, {40, XK_k},
      {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma},      {44, XK_slash},    {45, XK_n},
      {46, XK_m},         {47, XK_period},    {48, XK_Tab},        {49, XK_space},    {50, XK_grave},
      {51, XK_BackSpace}, {53, XK_Escape},    {115, XK_Home},      {116, XK_Page_Up}, {117, XK_Delete},
      {119, XK_End},      {121, XK_Page_Down}, {122, XK_F1},       {120, XK_F2},      {99, XK_F3},
      {118, XK_F4},       {96, XK_F5},        {123, XK_Left},      {124, XK_Right},   {125, XK_Down},
      {126, XK_Up},       {76, XK_KP_Enter},  {114, XK_Help},
  }};
  for (const auto& [code, sym] : table) {
    if (code == virtualKey) return sym;
  }
  return std::nullopt;
}

XKeyPoster::XKeyPoster(std::shared_ptr<XConnection> x) : x_(std::move(x)) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  available_ = XTestQueryExtension(x_->display(), &event, &error, &major, &minor) != 0;
}

std::optional<KeyEvent> XKeyPoster::createKeyboardEvent(uint16_t virtualKey, bool keyDown) {
  if (!available_) return std::nullopt;
  const std::optional<unsigned long> sym = keySymForVirtualKey(virtualKey);
  if (!sym || XKeysymToKeycode(x_->display(), *sym) == 0) return std::nullopt;
  return KeyEvent{virtualKey, keyDown, 0};
}

void XKeyPoster::postToPid(pid_t pid, const KeyEvent& event) {
  if (!available_ || pid < 1) return;
  const std::optional<unsigned long> sym = keySymForVirtualKey(event.keyCode);
  if (!sym) return;
  const unsigned code = XKeysymToKeycode(x_->display(), *sym);
  if (code == 0) return;
  // A key this process pressed is always released, wherever the focus went meanwhile: a key
  // left down would repeat into whichever window has the focus.
  const bool releasesOwnPress = !event.keyDown && pressed_.count(code) != 0;
  if (!releasesOwnPress && !processHoldsKeyboard(pid)) return;
  XTestFakeKeyEvent(x_->display(), code, event.keyDown ? True : False, CurrentTime);
  XFlush(x_->display());
  if (event.keyDown) {
    pressed_.insert(code);
  } else {
    pressed_.erase(code);
  }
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
