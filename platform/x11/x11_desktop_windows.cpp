#include "platform/x11/x11_desktop_windows.h"

#include <X11/Xatom.h>

#include "platform/x11/ewmh_windows.h"

namespace platform::linux_impl {

namespace {

class X11DesktopWindows : public DesktopWindows {
 public:
  explicit X11DesktopWindows(std::shared_ptr<XConnection> x) : windows_(std::move(x)) {}

  std::string announcedBusAddress() override { return rootWindowBusAddress(windows_.connection()); }
  std::optional<WindowId> activeWindow() override {
    auto w = windows_.activeWindow();
    return w ? std::optional<WindowId>(*w) : std::nullopt;
  }
  std::vector<WindowId> stackingList() override {
    auto list = windows_.stackingList();
    return {list.begin(), list.end()};
  }
  pid_t ownerPid(WindowId w) override { return windows_.ownerPid(static_cast<Window>(w)); }
  std::optional<std::string> title(WindowId w) override { return windows_.title(static_cast<Window>(w)); }
  std::optional<Rect> frame(WindowId w) override { return windows_.frame(static_cast<Window>(w)); }
  bool hasMappedPopup(pid_t pid) override { return windows_.hasMappedPopup(pid); }
  bool requestActivation(WindowId w) override { return windows_.requestActivation(static_cast<Window>(w)); }

 private:
  EwmhWindows windows_;
};

}  // namespace

std::shared_ptr<DesktopWindows> makeX11DesktopWindows(std::shared_ptr<XConnection> x) {
  return std::make_shared<X11DesktopWindows>(std::move(x));
}

std::string rootWindowBusAddress(XConnection& x) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::string address;
  if (XGetWindowProperty(x.display(), x.root(), x.atom("AT_SPI_BUS"), 0, 4096, False, XA_STRING, &type, &format,
                         &count, &after, &data) == XSuccess &&
      data != nullptr && format == 8) {
    address.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return address;
}

}  // namespace platform::linux_impl
