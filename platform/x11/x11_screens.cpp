#include "platform/x11/x11_screens.h"

#include <algorithm>
#include <cmath>

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/display_scale.h"

namespace platform::linux_impl {

namespace {

// X holds positions in 16 signed bits and sizes in 16 unsigned bits.
long clampPosition(double v) { return static_cast<long>(std::clamp(std::lround(v), -32768L, 32767L)); }
long clampSize(double v) { return static_cast<long>(std::clamp(std::lround(v), 1L, 32767L)); }

std::optional<std::vector<long>> cardinals(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
          XSuccess ||
      data == nullptr) {
    return std::nullopt;
  }
  std::vector<long> out;
  if (type == XA_CARDINAL && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const long* items = reinterpret_cast<const long*>(data);
    out.assign(items, items + count);
  }
  XFree(data);
  if (out.empty()) return std::nullopt;
  return out;
}

class X11Screen : public Screen {
 public:
  X11Screen(X11Screens& owner, unsigned long name) : owner_(owner), name_(name) {}

  Rect frame() const override { return owner_.toDesktop(owner_.monitorNamed(name_)); }

  Rect visibleFrame() const override {
    XRect m = owner_.monitorNamed(name_);
    if (auto area = owner_.workArea()) {
      long x0 = std::max(m.x, area->x);
      long y0 = std::max(m.y, area->y);
      long x1 = std::min(m.x + m.width, area->x + area->width);
      long y1 = std::min(m.y + m.height, area->y + area->height);
      if (x1 > x0 && y1 > y0) m = {x0, y0, x1 - x0, y1 - y0};
    }
    return owner_.toDesktop(m);
  }

 private:
  X11Screens& owner_;
  unsigned long name_;
};

}  // namespace

std::optional<std::string> xftDpiResource(const char* resources) {
  if (resources == nullptr) return std::nullopt;
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  if (db == nullptr) return std::nullopt;
  char* type = nullptr;
  XrmValue value{};
  std::optional<std::string> out;
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    out = std::string(value.addr, value.size > 0 ? value.size - 1 : 0);
  }
  XrmDestroyDatabase(db);
  return out;
}

double desktopScale(Display* display) {
  // The resource database as the server held it when we connected, as toolkits read it.
  return displayScale(scaleInputsFromEnvironment(xftDpiResource(XResourceManagerString(display))));
}

X11Screens::X11Screens(std::shared_ptr<XConnection> x) : x_(std::move(x)) {
  scale_ = desktopScale(x_->display());
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (XRRQueryExtension(x_->display(), &event, &error) && XRRQueryVersion(x_->display(), &major, &minor)) {
    hasRandr15_ = major > 1 || (major == 1 && minor >= 5);
    randrEventBase_ = event;
    XRRSelectInput(x_->display(), x_->root(),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  XWindowAttributes root{};
  long mask = PropertyChangeMask | StructureNotifyMask;
  if (XGetWindowAttributes(x_->display(), x_->root(), &root)) mask |= root.your_event_mask;
  // Added to what this client already selects on the root window, never replacing it.
  XSelectInput(x_->display(), x_->root(), mask);
  monitors();
}

void X11Screens::observe(const XEvent& ev) {
  if (randrEventBase_ >= 0 &&
      (ev.type == randrEventBase_ + RRScreenChangeNotify || ev.type == randrEventBase_ + RRNotify)) {
    if (ev.type == randrEventBase_ + RRScreenChangeNotify) XRRUpdateConfiguration(const_cast<XEvent*>(&ev));
    monitors_.reset();
    workArea_.reset();
    return;
  }
  if (ev.type == ConfigureNotify && ev.xconfigure.window == x_->root()) {
    monitors_.reset();
    return;
  }
  if (ev.type == PropertyNotify && ev.xproperty.window == x_->root() &&
      (ev.xproperty.atom == x_->atom("_NET_WORKAREA") || ev.xproperty.atom == x_->atom("_NET_CURRENT_DESKTOP"))) {
    workArea_.reset();
  }
}

std::vector<XMonitor> X11Screens::monitors() {
  if (!monitors_) monitors_ = readMonitors();
  primary_ = monitors_->front().rect;
  return *monitors_;
}

XRect X11Screens::monitorNamed(unsigned long name) {
  const std::vector<XMonitor> mons = monitors();
  for (const XMonitor& m : mons) {
    if (m.name == name) return m.rect;
  }
  return mons.front().rect;
}

std::optional<XRect> X11Screens::workArea() {
  if (!workArea_) workArea_ = readWorkArea();
  return *workArea_;
}

std::vector<XMonitor> X11Screens::readMonitors() {
  Display* d = x_->display();
  std::vector<XMonitor> out;
  if (hasRandr15_) {
    int n = 0;
    XRRMonitorInfo* info = XRRGetMonitors(d, x_->root(), True, &n);
    if (info != nullptr) {
      for (int i = 0; i < n; ++i) {
        XMonitor r{info[i].name, {info[i].x, info[i].y, info[i].width, info[i].height}};
        if (r.rect.width <= 0 || r.rect.height <= 0) continue;
        if (info[i].primary) {
          out.insert(out.begin(), r);
        } else {
          out.push_back(r);
        }
      }
      XRRFreeMonitors(info);
    }
  }
  if (out.empty()) {
    ::Screen* s = ScreenOfDisplay(d, x_->screenNumber());
    out.push_back({None, {0, 0, WidthOfScreen(s), HeightOfScreen(s)}});
  }
  return out;
}

std::optional<XRect> X11Screens::readWorkArea() {
  Display* d = x_->display();
  auto areas = cardinals(d, x_->root(), x_->atom("_NET_WORKAREA"));
  if (!areas || areas->size() < 4) return std::nullopt;
  size_t desktop = 0;
  if (auto current = cardinals(d, x_->root(), x_->atom("_NET_CURRENT_DESKTOP"))) {
    desktop = static_cast<size_t>(std::max(0L, current->front()));
  }
  if ((desktop + 1) * 4 > areas->size()) desktop = 0;
  const long* a = areas->data() + desktop * 4;
  if (a[2] <= 0 || a[3] <= 0) return std::nullopt;
  return XRect{a[0], a[1], a[2], a[3]};
}

Rect X11Screens::toDesktop(const XRect& r) const {
  const double s = scale_;
  return {static_cast<double>(r.x - primary_.x) / s,
          static_cast<double>(primary_.y + primary_.height - (r.y + r.height)) / s, static_cast<double>(r.width) / s,
          static_cast<double>(r.height) / s};
}

XRect X11Screens::toX(const Rect& r) const {
  const double s = scale_;
  const double xTop = r.x * s + static_cast<double>(primary_.x);
  const double yTop = static_cast<double>(primary_.y + primary_.height) - (r.y + r.height) * s;
  return {clampPosition(xTop), clampPosition(yTop), clampSize(r.width * s), clampSize(r.height * s)};
}

std::vector<std::shared_ptr<Screen>> X11Screens::screens() {
  std::vector<std::shared_ptr<Screen>> out;
  for (const XMonitor& m : monitors()) out.push_back(std::make_shared<X11Screen>(*this, m.name));
  return out;
}

}  // namespace platform::linux_impl
