#include "platform/x11/ewmh_windows.h"

#include <cstdint>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#ifdef WP_HAVE_XRES
#include <X11/extensions/XRes.h>
#endif

namespace platform::linux_impl {

namespace {

// Longest property read, in 32-bit units: enough for any client list or title.
constexpr long kMaxPropertyLength = 1 << 20;

struct PropertyData {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  ~PropertyData() {
    if (data != nullptr) XFree(data);
  }
};

bool readProperty(Display* d, Window w, Atom property, Atom wanted, PropertyData& out) {
  unsigned long after = 0;
  int status = XGetWindowProperty(d, w, property, 0, kMaxPropertyLength, False, wanted, &out.type, &out.format,
                                  &out.count, &after, &out.data);
  return status == XSuccess && out.type != None && out.data != nullptr;
}

}  // namespace

std::string validUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool good = len > 0 && i + len <= bytes.size();
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (size_t k = 1; good && k < len; ++k) {
      auto cc = static_cast<unsigned char>(bytes[i + k]);
      good = (cc & 0xC0) == 0x80;
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // No overlong forms, surrogates or values past U+10FFFF.
    good = good && !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) && !(len == 4 && cp < 0x10000) &&
           !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
    if (good) {
      out.append(bytes, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
      ++i;
    }
  }
  return out;
}

std::vector<unsigned long> EwmhWindows::cardinals(Window w, const char* name, Atom type) {
  PropertyData p;
  std::vector<unsigned long> out;
  if (!readProperty(x_->display(), w, x_->atom(name), type, p) || p.format != 32) return out;
  // Xlib hands 32-bit items back as longs.
  const auto* items = reinterpret_cast<const unsigned long*>(p.data);
  out.assign(items, items + p.count);
  return out;
}

std::optional<Window> EwmhWindows::activeWindow() {
  auto items = cardinals(x_->root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (items.empty() || items[0] == None) return std::nullopt;
  return static_cast<Window>(items[0]);
}

std::vector<Window> EwmhWindows::clientList() {
  auto items = cardinals(x_->root(), "_NET_CLIENT_LIST", XA_WINDOW);
  return {items.begin(), items.end()};
}

std::vector<Window> EwmhWindows::stackingList() {
  auto items = cardinals(x_->root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
  return {items.begin(), items.end()};
}

std::optional<Window> EwmhWindows::supportingWmCheck() {
  auto items = cardinals(x_->root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (items.empty() || items[0] == None) return std::nullopt;
  const auto w = static_cast<Window>(items[0]);
  auto own = cardinals(w, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (own.empty() || own[0] != w) return std::nullopt;
  return w;
}

std::vector<Atom> EwmhWindows::supported() {
  auto items = cardinals(x_->root(), "_NET_SUPPORTED", XA_ATOM);
  return {items.begin(), items.end()};
}

pid_t EwmhWindows::ownerPid(Window w) {
#ifdef WP_HAVE_XRES
  XResClientIdSpec query{w, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  if (XResQueryClientIds(x_->display(), 1, &query, &count, &values) == XSuccess) {
    pid_t pid = 0;
    for (long i = 0; i < count && pid <= 0; ++i) pid = XResGetClientPid(&values[i]);
    XResClientIdsDestroy(count, values);
    if (pid > 0) return pid;
  }
#endif
  auto items = cardinals(w, "_NET_WM_PID", XA_CARDINAL);
  if (items.empty() || items[0] == 0 || items[0] > 0x7fffffffUL) return 0;
  return static_cast<pid_t>(items[0]);
}

std::optional<std::string> EwmhWindows::textProperty(Window w, const char* name) {
  PropertyData p;
  if (!readProperty(x_->display(), w, x_->atom(name), AnyPropertyType, p) || p.format != 8) return std::nullopt;
  std::string bytes(reinterpret_cast<const char*>(p.data), p.count);
  // Lists of strings are NUL-separated; the first is the value.
  if (auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
  if (p.type == XA_STRING) return latin1ToUtf8(bytes);
  if (p.type == x_->atom("COMPOUND_TEXT")) {
    XTextProperty text{p.data, p.type, p.format, p.count};
    char** list = nullptr;
    int count = 0;
    std::optional<std::string> out;
    if (Xutf8TextPropertyToTextList(x_->display(), &text, &list, &count) >= XSuccess && list != nullptr && count > 0) {
      out = validUtf8(list[0]);
    }
    if (list != nullptr) XFreeStringList(list);
    return out;
  }
  // A client may put anything in a UTF8_STRING property; what reaches output is valid UTF-8.
  return validUtf8(bytes);
}

std::optional<std::string> EwmhWindows::wmClassPart(Window w, int part) {
  PropertyData p;
  if (!readProperty(x_->display(), w, XA_WM_CLASS, XA_STRING, p) || p.format != 8) return std::nullopt;
  std::string bytes(reinterpret_cast<const char*>(p.data), p.count);
  size_t nul = bytes.find('\0');
  if (nul == std::string::npos) return std::nullopt;
  std::string text = part == 0 ? bytes.substr(0, nul) : bytes.substr(nul + 1);
  if (auto end = text.find('\0'); end != std::string::npos) text.resize(end);
  if (text.empty()) return std::nullopt;
  return latin1ToUtf8(text);
}

std::optional<std::string> EwmhWindows::title(Window w) {
  if (auto name = textProperty(w, "_NET_WM_NAME")) return name;
  return textProperty(w, "WM_NAME");
}

std::optional<Rect> EwmhWindows::frame(Window w) {
  Display* d = x_->display();
  XWindowAttributes attrs{};
  if (XGetWindowAttributes(d, w, &attrs) == 0) return std::nullopt;
  int rx = 0;
  int ry = 0;
  Window child = None;
  if (!XTranslateCoordinates(d, w, x_->root(), 0, 0, &rx, &ry, &child)) return std::nullopt;
  auto extents = cardinals(w, "_NET_FRAME_EXTENTS", XA_CARDINAL);  // left, right, top, bottom
  double left = extents.size() == 4 ? static_cast<double>(extents[0]) : 0;
  double right = extents.size() == 4 ? static_cast<double>(extents[1]) : 0;
  double top = extents.size() == 4 ? static_cast<double>(extents[2]) : 0;
  double bottom = extents.size() == 4 ? static_cast<double>(extents[3]) : 0;
  return Rect{rx - left, ry - top, attrs.width + left + right, attrs.height + top + bottom};
}

bool EwmhWindows::hasMappedPopup(pid_t pid) {
  Display* d = x_->display();
  Window rootReturn = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, x_->root(), &rootReturn, &parent, &children, &count) == 0) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    XWindowAttributes attrs{};
    if (XGetWindowAttributes(d, children[i], &attrs) == 0) continue;
    if (!attrs.override_redirect || attrs.map_state != IsViewable) continue;
    found = ownerPid(children[i]) == pid;
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool EwmhWindows::requestActivation(Window w) {
  Display* d = x_->display();
  auto message = [&](Window target, const char* type, long first) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = x_->atom(type);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = first;
    ev.xclient.data.l[1] = CurrentTime;
    return XSendEvent(d, x_->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev) != 0;
  };
  // Window managers ignore activation of a window on another desktop: switch to it first, as
  // pagers do. A window on all desktops (0xFFFFFFFF) needs no switch.
  auto desktop = cardinals(w, "_NET_WM_DESKTOP", XA_CARDINAL);
  auto current = cardinals(x_->root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  if (!desktop.empty() && !current.empty()) {
    // Xlib hands 32-bit items back as sign-extended longs.
    unsigned long wanted = desktop[0] & 0xFFFFFFFFUL;
    if (wanted != 0xFFFFFFFFUL && wanted != (current[0] & 0xFFFFFFFFUL)) {
      message(x_->root(), "_NET_CURRENT_DESKTOP", static_cast<long>(wanted));
    }
  }
  // Source indication 2: a tool acting for the person. Activation also restores a minimised
  // window.
  bool sent = message(w, "_NET_ACTIVE_WINDOW", 2);
  XFlush(d);
  return sent;
}

}  // namespace platform::linux_impl
