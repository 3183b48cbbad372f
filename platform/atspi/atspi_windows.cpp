#include "platform/atspi/atspi_windows.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/atspi/atspi_roles.h"

namespace platform::linux_impl {

namespace {

// An activation of the same window repeated within one gesture (a window activated, then its
// application brought in front) reaches the window manager once.
constexpr double kOneGestureSec = 0.5;

}  // namespace

// The role as the programs see it: a plain container at the top of an application (Qt's
// top-level widget) is a window like a frame.
Answer<uint32_t> roleOf(AtspiNode& node) {
  auto role = node.role();
  if (role.ok() && role.value == ATSPI_ROLE_FILLER) {
    if (auto parent = node.parent(); parent && parent->isApplication()) role.value = ATSPI_ROLE_FRAME;
  }
  return role;
}

std::vector<ClientWindow> AtspiWindows::clientWindowsOf(pid_t pid) {
  std::vector<ClientWindow> out;
  std::vector<DesktopWindows::WindowId> stacking = desktop_->stackingList();
  for (size_t i = 0; i < stacking.size(); ++i) {
    if (desktop_->ownerPid(stacking[i]) != pid) continue;
    out.push_back({stacking[i], desktop_->title(stacking[i]).value_or(""), desktop_->frame(stacking[i]), i});
  }
  return out;
}

// A frame's X window: the client window of the same process whose title equals the frame's
// name, the nearest in position breaking ties.
std::optional<ClientWindow> AtspiWindows::matchClient(AtspiNode& frame, const std::vector<ClientWindow>& clients) {
  auto name = frame.name();
  if (!name.ok()) return std::nullopt;
  std::vector<const ClientWindow*> candidates;
  for (const auto& c : clients) {
    if (c.title == name.value) candidates.push_back(&c);
  }
  if (candidates.empty()) return std::nullopt;
  const ClientWindow* best = candidates.back();  // topmost when positions do not tell
  auto extents = frame.extents();
  if (extents.ok() && extents.value) {
    double bestDistance = INFINITY;
    for (const ClientWindow* c : candidates) {
      if (!c->frame) continue;
      double d = std::hypot(c->frame->x - extents.value->x, c->frame->y - extents.value->y);
      if (d < bestDistance) {
        bestDistance = d;
        best = c;
      }
    }
  }
  return *best;
}

// The application's windows, topmost first; windows without an X counterpart last.
std::vector<WindowMatch> AtspiWindows::windowsOf(AtspiNode& app, ReadError& error) {
  std::vector<WindowMatch> out;
  auto children = app.children();
  error = children.error;
  if (!children.ok()) return out;
  std::vector<ClientWindow> clients = clientWindowsOf(app.session().pid());
  for (const auto& child : children.value) {
    auto role = roleOf(*child);
    if (!role.ok() || !isWindowRole(role.value)) continue;
    std::optional<ClientWindow> client = matchClient(*child, clients);
    // A pop-up (an open context menu's or a tooltip's window) is no window of the
    // application's: the window manager never lists it.
    if (!client && role.value == ATSPI_ROLE_WINDOW) continue;
    out.push_back({child, client});
  }
  std::stable_sort(out.begin(), out.end(), [](const WindowMatch& a, const WindowMatch& b) {
    if (a.client.has_value() != b.client.has_value()) return a.client.has_value();
    return a.client && a.client->stackIndex > b.client->stackIndex;
  });
  return out;
}

// The active window when the application is frontmost, else its topmost window.
std::optional<WindowMatch> AtspiWindows::mainWindow(AtspiNode& app) {
  ReadError error = ReadError::Ok;
  auto windows = windowsOf(app, error);
  if (windows.empty()) return std::nullopt;
  // Two windows of one process may carry the same title (two installed web apps' windows, two
  // tabs of one page): the window manager's active window is matched by title, and the
  // accessibility tree's own "active" state tells which of the frames it is.
  auto activeFrame = [](const WindowMatch& w) {
    auto states = w.frame->states();
    return states && (*states & stateBit(ATSPI_STATE_ACTIVE)) != 0;
  };
  if (auto active = desktop_->activeWindow()) {
    const WindowMatch* first = nullptr;
    for (auto& w : windows) {
      if (!w.client || w.client->window != *active) continue;
      if (activeFrame(w)) return w;
      if (first == nullptr) first = &w;
    }
    if (first != nullptr) return *first;
  }
  return windows.front();
}

bool AtspiWindows::activateFrame(AtspiNode& frame) {
  auto client = matchClient(frame, clientWindowsOf(frame.session().pid()));
  return client && activate(client->window);
}

bool AtspiWindows::activateTopWindowOf(pid_t pid) {
  auto clients = clientWindowsOf(pid);
  return !clients.empty() && activate(clients.back().window);
}

bool AtspiWindows::activate(DesktopWindows::WindowId w) {
  double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (w == lastActivated_ && now - lastActivatedAt_ < kOneGestureSec) return true;
  if (!desktop_->requestActivation(w)) return false;
  lastActivated_ = w;
  lastActivatedAt_ = now;
  return true;
}

}  // namespace platform::linux_impl
