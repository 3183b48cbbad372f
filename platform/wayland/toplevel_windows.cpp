#include "platform/wayland/toplevel_windows.h"

#include <algorithm>

namespace platform::wayland_impl {

ForeignToplevels& ToplevelDesktop::toplevels() {
  if (!toplevels_) toplevels_ = ForeignToplevels::bind(wl_);
  return *toplevels_;
}

std::vector<Toplevel> ToplevelDesktop::stacking() {
  last_ = toplevels().list();
  std::stable_sort(last_.begin(), last_.end(), [](const Toplevel& a, const Toplevel& b) { return a.activatedAt < b.activatedAt; });
  return last_;
}

std::optional<Toplevel> ToplevelDesktop::find(uint64_t id) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& t : last_) {
      if (t.id == id) return t;
    }
    if (pass == 0) stacking();
  }
  return std::nullopt;
}

namespace {

class ToplevelWindows : public linux_impl::DesktopWindows {
 public:
  ToplevelWindows(std::shared_ptr<ToplevelDesktop> desktop, std::function<std::string()> announced)
      : desktop_(std::move(desktop)), announced_(std::move(announced)) {}

  std::string announcedBusAddress() override { return announced_ ? announced_() : std::string(); }
  std::optional<WindowId> activeWindow() override {
    for (const auto& t : desktop_->stacking()) {
      if (t.activated) return t.id;
    }
    return std::nullopt;
  }
  std::vector<WindowId> stackingList() override {
    std::vector<WindowId> ids;
    for (const auto& t : desktop_->stacking()) ids.push_back(t.id);
    return ids;
  }
  pid_t ownerPid(WindowId w) override {
    auto t = desktop_->find(w);
    return t ? desktop_->owners().ownerOf(*t) : 0;
  }
  std::optional<std::string> title(WindowId w) override {
    auto t = desktop_->find(w);
    return t ? std::optional<std::string>(t->title) : std::nullopt;
  }
  // Wayland tells no client where another's windows are.
  std::optional<Rect> frame(WindowId) override { return std::nullopt; }
  // Pop-ups are no toplevels: the window list never shows an open menu.
  bool hasMappedPopup(pid_t) override { return false; }
  bool requestActivation(WindowId w) override { return desktop_->toplevels().activate(w); }

 private:
  std::shared_ptr<ToplevelDesktop> desktop_;
  std::function<std::string()> announced_;
};

}  // namespace

std::shared_ptr<linux_impl::DesktopWindows> makeToplevelWindows(std::shared_ptr<ToplevelDesktop> desktop,
                                                               std::function<std::string()> announcedBus) {
  return std::make_shared<ToplevelWindows>(std::move(desktop), std::move(announcedBus));
}

}  // namespace platform::wayland_impl
