#include "platform/wayland/toplevel_owners.h"

#include <algorithm>
#include <chrono>

#include "platform/atspi/atspi_node.h"
#include "platform/atspi/atspi_session.h"
#include "platform/linux/process_app_id.h"

namespace platform::wayland_impl {

namespace {

constexpr int kTimeoutMs = 1500;
// A window that matched nobody has the applications read again, at most this often: it may
// belong to an application that joined the bus since.
constexpr double kReloadSec = 0.5;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void ToplevelOwners::loadApplications() {
  loadedAt_ = now();
  if (!busChecked_) {
    busChecked_ = true;
    bus_ = linux_impl::AtspiBus::connect(announced_);
  }
  apps_.clear();
  if (!bus_) return;
  for (auto& [busName, path] : bus_->applications(kTimeoutMs)) {
    pid_t pid = bus_->processOf(busName, kTimeoutMs);
    if (pid < 1) continue;
    App app{busName, pid, {}, linux_impl::processAppIds(pid), linux_impl::programNames(pid), std::nullopt};
    auto session = std::make_shared<linux_impl::AtspiSession>(*bus_, busName, pid);
    if (auto name = session->application()->name(); name.ok()) app.name = name.value;
    apps_.push_back(std::move(app));
  }
}

const std::vector<std::string>& ToplevelOwners::titlesOf(App& app) {
  if (!app.titles) {
    app.titles.emplace();
    auto session = std::make_shared<linux_impl::AtspiSession>(*bus_, app.busName, app.pid);
    auto children = session->application()->children();
    if (children.ok()) {
      for (const auto& child : children.value) {
        if (auto name = child->name(); name.ok()) app.titles->push_back(name.value);
      }
    }
  }
  return *app.titles;
}

pid_t ToplevelOwners::ownerOf(const Toplevel& window) {
  if (auto it = known_.find(window.id); it != known_.end()) return it->second;
  pid_t owner = 0;
  if (!window.appId.empty() && sessionBus() != nullptr) owner = sessionBus_->ownerOf(window.appId);
  if (owner < 1) {
    if (loadedAt_ < 0 || now() - loadedAt_ > kReloadSec) loadApplications();
    std::vector<App*> named;
    for (auto& app : apps_) {
      if (linux_impl::appIdMatches(window.appId, app.ids) || (!app.name.empty() && app.name == window.appId)) {
        named.push_back(&app);
      }
    }
    if (named.empty()) {
      for (auto& app : apps_) {
        if (linux_impl::appIdMatches(window.appId, app.programs)) named.push_back(&app);
      }
    }
    if (named.size() == 1) {
      owner = named.front()->pid;
    } else {
      // Several processes of one application, or none recognisable: the window's title tells.
      std::vector<App*> pool = named;
      if (pool.empty()) {
        for (auto& app : apps_) pool.push_back(&app);
      }
      for (App* app : pool) {
        const auto& titles = titlesOf(*app);
        if (!window.title.empty() && std::find(titles.begin(), titles.end(), window.title) != titles.end()) {
          owner = app->pid;
          break;
        }
      }
    }
  }
  // Only an answer is kept: the next asking may find an application that came up since.
  if (owner > 0) known_[window.id] = owner;
  return owner;
}

std::optional<std::string> ToplevelOwners::identifierOf(const Toplevel& window, pid_t pid) {
  // The one order of every desktop (process_app_id.h): the GTK application id the process
  // registered (GTK 3 gives Wayland its program's name), the window's app id, then what the
  // process says of itself.
  std::vector<std::string> ids;
  if (pid > 0 && sessionBus() != nullptr) {
    auto it = gtkIds_.find(pid);
    if (it == gtkIds_.end()) it = gtkIds_.emplace(pid, sessionBus_->gtkApplicationIdsOf(pid)).first;
    ids = it->second;
  }
  if (!window.appId.empty()) ids.push_back(window.appId);
  if (auto id = linux_impl::applicationIdentifier(pid, ids)) return id;
  return std::nullopt;
}

SessionBus* ToplevelOwners::sessionBus() {
  if (!sessionChecked_) {
    sessionChecked_ = true;
    sessionBus_ = SessionBus::connect();
  }
  return sessionBus_.get();
}

std::optional<std::string> ToplevelOwners::applicationName(pid_t pid) {
  if (pid < 1) return std::nullopt;
  if (loadedAt_ < 0) loadApplications();
  for (const auto& app : apps_) {
    if (app.pid == pid && !app.name.empty()) return app.name;
  }
  return std::nullopt;
}

}  // namespace platform::wayland_impl
