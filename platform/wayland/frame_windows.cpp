#include "platform/wayland/frame_windows.h"

#include <atspi/atspi-constants.h>

#include <algorithm>

#include "platform/atspi/atspi_roles.h"
#include "platform/atspi/atspi_session.h"
#include "platform/atspi/atspi_windows.h"
#include "platform/linux/process_app_id.h"
#include "platform/wayland/activation_token.h"
#include "platform/wayland/kwin_activation.h"

namespace platform::wayland_impl {

namespace {

constexpr int kTimeoutMs = 1500;

}  // namespace

std::vector<Frame> FrameDesktop::frames() {
  if (!busChecked_) {
    busChecked_ = true;
    bus_ = linux_impl::AtspiBus::connect(announced_);
  }
  std::vector<Frame> out;
  if (!bus_) return out;
  for (auto& [busName, path] : bus_->applications(kTimeoutMs)) {
    // One that stopped answering is not waited for again by this process: restore reads the
    // windows up to twenty times.
    if (silent_.count(busName) != 0) continue;
    auto known = pids_.find(busName);
    if (known == pids_.end()) known = pids_.emplace(busName, bus_->processOf(busName, kTimeoutMs)).first;
    const pid_t pid = known->second;
    if (pid < 1) continue;
    auto session = std::make_shared<linux_impl::AtspiSession>(*bus_, busName, pid);
    // Every read here is bounded by the application's time-out.
    session->applicationTimeoutMs = kTimeoutMs;
    ++session->readingApplication;
    auto app = session->application();
    if (auto name = app->name(); name.ok() && !name.value.empty()) names_[pid] = name.value;
    auto children = app->children();
    if (session->unresponsive) silent_.insert(busName);
    if (!children.ok()) continue;
    for (const auto& child : children.value) {
      auto role = linux_impl::roleOf(*child);
      if (!role.ok() || !linux_impl::isWindowRole(role.value)) continue;
      const auto states = child->states();
      const bool active = states && (*states & linux_impl::stateBit(ATSPI_STATE_ACTIVE)) != 0;
      // A pop-up (a menu's or a tooltip's window) is no window of the application's.
      if (role.value == ATSPI_ROLE_WINDOW && !active) continue;
      Frame f;
      f.pid = pid;
      f.node = child;
      f.active = active;
      if (auto name = child->name(); name.ok()) f.title = name.value;
      auto id = ids_.find(busName + '\n' + child->path());
      if (id == ids_.end()) id = ids_.emplace(busName + '\n' + child->path(), ids_.size() + 1).first;
      f.id = id->second;
      uint64_t& at = activeAt_[f.id];
      const bool wasActive = std::any_of(last_.begin(), last_.end(), [&](const Frame& l) { return l.id == f.id && l.active; });
      if (active && !wasActive) at = ++lastActivation_;
      f.activeAt = at;
      out.push_back(std::move(f));
    }
  }
  last_ = out;
  return out;
}

std::vector<Frame> FrameDesktop::stacking() {
  std::vector<Frame> out = frames();
  std::stable_sort(out.begin(), out.end(), [](const Frame& a, const Frame& b) { return a.activeAt < b.activeAt; });
  return out;
}

std::optional<Frame> FrameDesktop::find(uint64_t id) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& f : last_) {
      if (f.id == id) return f;
    }
    if (pass == 0) frames();
  }
  return std::nullopt;
}

bool FrameDesktop::activate(uint64_t id) {
  auto f = find(id);
  if (!f) return false;
  if (f->active) return true;
  if (SessionBus* bus = sessionBus()) {
    if (kwinRuns(*bus)) return activateThroughKWin(*bus, f->pid, f->title);
    const auto& ids = gtkIdsOf(f->pid);
    if (!ids.empty()) {
      std::string token;
      if (wl_) token = requestActivationToken(*wl_, ids.front()).value_or("");
      if (bus->activateApplication(ids.front(), token)) return true;
    }
  }
  // The session offers nothing of its own: the focus request a screen reader sends.
  return f->node && f->node->grabFocus();
}

SessionBus* FrameDesktop::sessionBus() {
  if (!sessionChecked_) {
    sessionChecked_ = true;
    sessionBus_ = SessionBus::connect();
  }
  return sessionBus_.get();
}

const std::vector<std::string>& FrameDesktop::gtkIdsOf(pid_t pid) {
  auto it = gtkIds_.find(pid);
  if (it == gtkIds_.end()) {
    SessionBus* bus = sessionBus();
    it = gtkIds_.emplace(pid, bus != nullptr ? bus->gtkApplicationIdsOf(pid) : std::vector<std::string>{}).first;
  }
  return it->second;
}

std::optional<std::string> FrameDesktop::nameOf(pid_t pid) {
  if (pid < 1) return std::nullopt;
  if (names_.find(pid) == names_.end() && last_.empty()) frames();
  auto it = names_.find(pid);
  return it != names_.end() ? std::optional<std::string>(it->second) : std::nullopt;
}

std::optional<std::string> FrameDesktop::identifierOf(pid_t pid) {
  if (pid < 1) return std::nullopt;
  // The one order of every desktop (process_app_id.h): the GTK application id registered on the
  // session bus, else the one a GTK 4 window's accessible path carries, else Qt's application
  // name, then what the process says of itself.
  std::vector<std::string> ids = gtkIdsOf(pid);
  if (last_.empty()) frames();
  for (const auto& f : last_) {
    if (f.pid != pid || !f.node) continue;
    if (auto id = linux_impl::appIdFromAccessiblePath(f.node->path())) {
      ids.push_back(*id);
      break;
    }
  }
  if (auto name = nameOf(pid)) ids.push_back(*name);
  return linux_impl::applicationIdentifier(pid, ids);
}

std::string frameActivationMeans(const WaylandConnection* wl) {
  if (auto bus = SessionBus::connect(); bus && kwinRuns(*bus)) return "KWin scripting";
  if (wl != nullptr && offersActivationTokens(*wl)) return "application activation with a token";
  return "application activation";
}

namespace {

class FrameWindows : public linux_impl::DesktopWindows {
 public:
  FrameWindows(std::shared_ptr<FrameDesktop> desktop, std::function<std::string()> announced)
      : desktop_(std::move(desktop)), announced_(std::move(announced)) {}

  std::string announcedBusAddress() override { return announced_ ? announced_() : std::string(); }
  std::optional<WindowId> activeWindow() override {
    for (const auto& f : desktop_->frames()) {
      if (f.active) return f.id;
    }
    return std::nullopt;
  }
  std::vector<WindowId> stackingList() override {
    std::vector<WindowId> ids;
    for (const auto& f : desktop_->stacking()) ids.push_back(f.id);
    return ids;
  }
  pid_t ownerPid(WindowId w) override {
    auto f = desktop_->find(w);
    return f ? f->pid : 0;
  }
  std::optional<std::string> title(WindowId w) override {
    auto f = desktop_->find(w);
    return f ? std::optional<std::string>(f->title) : std::nullopt;
  }
  // Where another client's window lies is not told on Wayland.
  std::optional<Rect> frame(WindowId) override { return std::nullopt; }
  bool hasMappedPopup(pid_t) override { return false; }
  bool requestActivation(WindowId w) override { return desktop_->activate(w); }

 private:
  std::shared_ptr<FrameDesktop> desktop_;
  std::function<std::string()> announced_;
};

// The workspace as the accessibility tree tells it: an application is a process with windows
// there, the frontmost one has the active window.
class FrameWorkspace : public Workspace {
 public:
  explicit FrameWorkspace(std::shared_ptr<FrameDesktop> desktop) : desktop_(std::move(desktop)) {}

  std::optional<RunningApplication> frontmostApplication() override {
    for (const auto& f : desktop_->frames()) {
      if (f.active) return describe(f.pid);
    }
    return std::nullopt;
  }

  std::vector<RunningApplication> runningApplications() override {
    std::vector<RunningApplication> apps;
    for (const auto& f : desktop_->frames()) {
      bool seen = std::any_of(apps.begin(), apps.end(), [&](const RunningApplication& a) { return a.processIdentifier == f.pid; });
      if (!seen) apps.push_back(describe(f.pid));
    }
    return apps;
  }

  bool activateWithOptions(const RunningApplication& app, unsigned) override {
    // The application's window used last, else its last listed one: the top of the stacking list.
    auto windows = desktop_->stacking();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      const bool its = app.processIdentifier > 0 ? it->pid == app.processIdentifier
                                                 : app.bundleIdentifier && desktop_->identifierOf(it->pid) == app.bundleIdentifier;
      if (its) return desktop_->activate(it->id);
    }
    return false;
  }

 private:
  RunningApplication describe(pid_t pid) {
    RunningApplication app;
    app.processIdentifier = pid;
    app.bundleIdentifier = desktop_->identifierOf(pid);
    app.localizedName = desktop_->nameOf(pid);
    if (!app.localizedName) app.localizedName = app.bundleIdentifier;
    return app;
  }

  std::shared_ptr<FrameDesktop> desktop_;
};

}  // namespace

std::shared_ptr<linux_impl::DesktopWindows> makeFrameWindows(std::shared_ptr<FrameDesktop> desktop,
                                                            std::function<std::string()> announcedBus) {
  return std::make_shared<FrameWindows>(std::move(desktop), std::move(announcedBus));
}

std::unique_ptr<Workspace> makeFrameWorkspace(std::shared_ptr<FrameDesktop> desktop) {
  return std::make_unique<FrameWorkspace>(std::move(desktop));
}

}  // namespace platform::wayland_impl
