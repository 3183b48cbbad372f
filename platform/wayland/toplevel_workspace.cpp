#include "platform/wayland/toplevel_windows.h"

#include <algorithm>

namespace platform::wayland_impl {

namespace {

// The workspace as the compositor's window list describes it: an application is an app id
// (with the process behind it where one can be told), the frontmost one shows the active window.
class ToplevelWorkspace : public Workspace {
 public:
  explicit ToplevelWorkspace(std::shared_ptr<ToplevelDesktop> desktop) : desktop_(std::move(desktop)) {}

  std::optional<RunningApplication> frontmostApplication() override {
    for (const auto& t : desktop_->stacking()) {
      if (t.activated) return describe(t);
    }
    return std::nullopt;
  }

  std::vector<RunningApplication> runningApplications() override {
    auto windows = desktop_->toplevels().list();  // in the order they appeared
    std::vector<RunningApplication> apps;
    for (const auto& t : windows) {
      RunningApplication app = describe(t);
      bool seen = std::any_of(apps.begin(), apps.end(), [&](const RunningApplication& a) {
        return app.processIdentifier > 0 ? a.processIdentifier == app.processIdentifier
                                         : a.processIdentifier == 0 && a.bundleIdentifier == app.bundleIdentifier;
      });
      if (!seen) apps.push_back(std::move(app));
    }
    return apps;
  }

  // The compositor's own titles and app ids; the process only where one can be told for sure.
  std::vector<DesktopWindow> windows() override {
    auto stacking = desktop_->stacking();
    std::vector<DesktopWindow> out;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
      const RunningApplication app = describe(*it);
      out.push_back({it->id, app.processIdentifier, app.bundleIdentifier, it->title, it->activated});
    }
    return out;
  }

  bool activateWindow(uint64_t id) override { return desktop_->toplevels().activate(id); }

  bool activateWithOptions(const RunningApplication& app, unsigned) override {
    // The application's window used last, else its newest: the top of the stacking list.
    auto windows = desktop_->stacking();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      if (belongsTo(*it, app)) return desktop_->toplevels().activate(it->id);
    }
    return false;
  }

 private:
  bool belongsTo(const Toplevel& t, const RunningApplication& app) {
    if (app.processIdentifier > 0) return desktop_->owners().ownerOf(t) == app.processIdentifier;
    return app.bundleIdentifier && desktop_->owners().identifierOf(t, 0) == app.bundleIdentifier;
  }

  RunningApplication describe(const Toplevel& t) {
    RunningApplication app;
    app.processIdentifier = desktop_->owners().ownerOf(t);
    app.bundleIdentifier = desktop_->owners().identifierOf(t, app.processIdentifier);
    app.localizedName = desktop_->owners().applicationName(app.processIdentifier);
    if (!app.localizedName) app.localizedName = app.bundleIdentifier;
    return app;
  }

  std::shared_ptr<ToplevelDesktop> desktop_;
};

}  // namespace

std::unique_ptr<Workspace> makeToplevelWorkspace(std::shared_ptr<ToplevelDesktop> desktop) {
  return std::make_unique<ToplevelWorkspace>(std::move(desktop));
}

}  // namespace platform::wayland_impl
