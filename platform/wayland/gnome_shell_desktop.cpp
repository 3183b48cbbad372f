#include "platform/wayland/gnome_shell_desktop.h"

#include <algorithm>

#include "platform/linux/process_app_id.h"

namespace platform::wayland_impl {

bool ShellDesktop::available() {
  if (!checked_) {
    checked_ = true;
    shell_ = GnomeShellWindows::connect();
    if (shell_) {
      if (auto windows = shell_->list()) {
        last_ = std::move(*windows);
      } else {
        shell_.reset();
      }
    }
  }
  return shell_ != nullptr;
}

std::vector<ShellWindow> ShellDesktop::stacking() {
  if (!available()) return {};
  // A Shell that stopped answering lists nothing now, rather than what it listed before.
  last_ = shell_->list().value_or(std::vector<ShellWindow>{});
  return last_;
}

std::optional<ShellWindow> ShellDesktop::find(uint64_t id) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& w : last_) {
      if (w.id == id) return w;
    }
    if (pass == 0) stacking();
  }
  return std::nullopt;
}

bool ShellDesktop::activate(uint64_t id) { return available() && shell_->activate(id); }

std::optional<std::string> ShellDesktop::identifierOf(const ShellWindow& w) {
  std::vector<std::string> ids;
  for (const std::string* id : {&w.gtkApplicationId, &w.appId}) {
    if (!id->empty()) ids.push_back(*id);
  }
  if (auto name = nameOf(w.pid)) ids.push_back(*name);
  if (auto id = linux_impl::applicationIdentifier(w.pid, ids)) return id;
  // A window of no known process: what the Shell says of its sandbox.
  if (!w.flatpakId.empty()) return w.flatpakId;
  return std::nullopt;
}

std::string shellExtensionFact() {
  auto shell = GnomeShellWindows::connect();
  if (!shell) return "";
  switch (shell->extensionState(dataDirectories())) {
    case ShellExtensionState::NoShell: return "";
    case ShellExtensionState::Active: return "active";
    case ShellExtensionState::NotLoaded: return "not loaded";
    case ShellExtensionState::Disabled: return "disabled";
    case ShellExtensionState::Failed: return "failed";
    case ShellExtensionState::Missing: return "missing";
  }
  return "";
}

namespace {

class ShellWindows : public linux_impl::DesktopWindows {
 public:
  ShellWindows(std::shared_ptr<ShellDesktop> desktop, std::shared_ptr<linux_impl::DesktopWindows> fallback)
      : desktop_(std::move(desktop)), fallback_(std::move(fallback)) {}

  std::string announcedBusAddress() override { return fallback_->announcedBusAddress(); }
  std::optional<WindowId> activeWindow() override {
    if (!desktop_->available()) return fallback_->activeWindow();
    for (const auto& w : desktop_->stacking()) {
      if (w.focused) return w.id;
    }
    return std::nullopt;
  }
  std::vector<WindowId> stackingList() override {
    if (!desktop_->available()) return fallback_->stackingList();
    std::vector<WindowId> ids;
    for (const auto& w : desktop_->stacking()) ids.push_back(w.id);
    return ids;
  }
  pid_t ownerPid(WindowId id) override {
    if (!desktop_->available()) return fallback_->ownerPid(id);
    auto w = desktop_->find(id);
    return w ? w->pid : 0;
  }
  std::optional<std::string> title(WindowId id) override {
    if (!desktop_->available()) return fallback_->title(id);
    auto w = desktop_->find(id);
    return w ? std::optional<std::string>(w->title) : std::nullopt;
  }
  // The extension tells no geometry: nothing beyond restore's needs.
  std::optional<Rect> frame(WindowId id) override {
    return desktop_->available() ? std::nullopt : fallback_->frame(id);
  }
  bool hasMappedPopup(pid_t pid) override { return desktop_->available() ? false : fallback_->hasMappedPopup(pid); }
  bool requestActivation(WindowId id) override {
    return desktop_->available() ? desktop_->activate(id) : fallback_->requestActivation(id);
  }

 private:
  std::shared_ptr<ShellDesktop> desktop_;
  std::shared_ptr<linux_impl::DesktopWindows> fallback_;
};

// The workspace as the Shell tells it: an application is a process with windows, the frontmost
// one has the focused window.
class ShellWorkspace : public Workspace {
 public:
  ShellWorkspace(std::shared_ptr<ShellDesktop> desktop, std::unique_ptr<Workspace> fallback)
      : desktop_(std::move(desktop)), fallback_(std::move(fallback)) {}

  std::optional<RunningApplication> frontmostApplication() override {
    if (!desktop_->available()) return fallback_->frontmostApplication();
    for (const auto& w : desktop_->stacking()) {
      if (w.focused) return describe(w);
    }
    return std::nullopt;
  }

  std::vector<RunningApplication> runningApplications() override {
    if (!desktop_->available()) return fallback_->runningApplications();
    std::vector<RunningApplication> apps;
    for (const auto& w : desktop_->stacking()) {
      RunningApplication app = describe(w);
      bool seen = std::any_of(apps.begin(), apps.end(), [&](const RunningApplication& a) {
        return app.processIdentifier > 0 ? a.processIdentifier == app.processIdentifier
                                         : a.processIdentifier == 0 && a.bundleIdentifier == app.bundleIdentifier;
      });
      if (!seen) apps.push_back(std::move(app));
    }
    return apps;
  }

  bool activateWithOptions(const RunningApplication& app, unsigned options) override {
    if (!desktop_->available()) return fallback_->activateWithOptions(app, options);
    // The application's window used last: the top of the stacking list.
    auto windows = desktop_->stacking();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      const bool its = app.processIdentifier > 0 ? it->pid == app.processIdentifier
                                                 : app.bundleIdentifier && desktop_->identifierOf(*it) == app.bundleIdentifier;
      if (its) return desktop_->activate(it->id);
    }
    return false;
  }

 private:
  RunningApplication describe(const ShellWindow& w) {
    RunningApplication app;
    app.processIdentifier = w.pid;
    app.bundleIdentifier = desktop_->identifierOf(w);
    app.localizedName = desktop_->nameOf(w.pid);
    if (!app.localizedName) app.localizedName = app.bundleIdentifier;
    return app;
  }

  std::shared_ptr<ShellDesktop> desktop_;
  std::unique_ptr<Workspace> fallback_;
};

}  // namespace

std::shared_ptr<linux_impl::DesktopWindows> makeShellWindows(std::shared_ptr<ShellDesktop> desktop,
                                                            std::shared_ptr<linux_impl::DesktopWindows> fallback) {
  return std::make_shared<ShellWindows>(std::move(desktop), std::move(fallback));
}

std::unique_ptr<Workspace> makeShellWorkspace(std::shared_ptr<ShellDesktop> desktop, std::unique_ptr<Workspace> fallback) {
  return std::make_unique<ShellWorkspace>(std::move(desktop), std::move(fallback));
}

}  // namespace platform::wayland_impl
