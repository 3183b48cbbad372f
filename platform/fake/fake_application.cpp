#include <algorithm>
#include <sstream>

#include "platform/fake/fake_desktop.h"

namespace platform::fake {

namespace {
std::string fmt(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
std::string fmt(Rect r) { return "(" + fmt(r.x) + "," + fmt(r.y) + "," + fmt(r.width) + "," + fmt(r.height) + ")"; }
}  // namespace

FakePanel::FakePanel(FakeApplication& app, int index, std::string name, Rect contentRect)
    : app_(app), index_(index), name_(std::move(name)), frame_(contentRect) {}

void FakePanel::log(const std::string& call) { app_.log.push_back("panel" + std::to_string(index_) + " " + call); }

void FakePanel::setClickThrough(bool v) {
  Panel::setClickThrough(v);
  log(std::string("setClickThrough ") + (v ? "1" : "0"));
}
void FakePanel::setShadow(bool v) {
  Panel::setShadow(v);
  log(std::string("setShadow ") + (v ? "1" : "0"));
}
void FakePanel::setAlpha(double a) {
  Panel::setAlpha(a);
  log("setAlpha " + fmt(a));
}
void FakePanel::setContentView(std::shared_ptr<View> view) {
  Panel::setContentView(std::move(view));
  log("setContentView");
}
void FakePanel::showOnTop() {
  shown_ = true;
  ++showOnTopCount;
  log("showOnTop");
}
void FakePanel::hide() {
  shown_ = false;
  log("hide");
}
void FakePanel::setFrame(Rect frame) {
  frame_ = frame;
  ++frameCount;
  log("setFrame " + fmt(frame));
}
void FakePanel::setOrigin(Point origin) {
  frame_.x = origin.x;
  frame_.y = origin.y;
  log("setOrigin (" + fmt(origin.x) + "," + fmt(origin.y) + ")");
}

void FakeApplication::setActivationPolicy(ActivationPolicy policy) {
  activationPolicy = policy;
  log.push_back("setActivationPolicy " + std::to_string(static_cast<int>(policy)));
}
void FakeApplication::finishLaunching() {
  launched = true;
  log.push_back("finishLaunching");
}
void FakeApplication::yieldActivationToApplication(const RunningApplication& app) {
  yieldedTo.push_back(app);
  log.push_back("yieldActivation " + std::to_string(app.processIdentifier));
}
std::vector<std::shared_ptr<Screen>> FakeApplication::screens() {
  return {screenList.begin(), screenList.end()};
}
std::shared_ptr<FakeScreen> FakeApplication::addScreen(Rect frame, Rect visible) {
  auto s = std::make_shared<FakeScreen>(frame, visible);
  screenList.push_back(s);
  return s;
}
std::shared_ptr<Panel> FakeApplication::createPanel(const std::string& name, Rect contentRect) {
  auto p = std::make_shared<FakePanel>(*this, static_cast<int>(panels.size()), name, contentRect);
  panels.push_back(p);
  log.push_back("createPanel " + std::to_string(p->index()) + " " + name + " " + fmt(contentRect));
  return p;
}

void FakeApplication::runUntilDate(double deadline) {
  ++runUntilCount;
  log.push_back("runUntilDate");
  input_.deliverUntil(deadline);
  if (clock_.absoluteTime() < deadline) clock_.setAbsolute(deadline);
  if (onWait) onWait(clock_.absoluteTime());
}

std::optional<AppEvent> FakeApplication::nextEventUntilDate(double deadline) {
  ++pumpCount;
  log.push_back("nextEventUntilDate");
  std::optional<AppEvent> result;
  if (!queue_.empty() && queue_.front().at <= deadline) {
    double at = std::max(queue_.front().at, clock_.absoluteTime());
    input_.deliverUntil(at);
    if (clock_.absoluteTime() < at) clock_.setAbsolute(at);
    result = queue_.front().event;
    queue_.pop_front();
  } else {
    input_.deliverUntil(deadline);
    if (clock_.absoluteTime() < deadline) clock_.setAbsolute(deadline);
  }
  if (onWait) onWait(clock_.absoluteTime());
  return result;
}

HandlerExit FakeApplication::sendEvent(const AppEvent& event) {
  log.push_back("sendEvent");
  for (auto& p : panels) {
    if (p->windowId() == event.windowId) return dispatchMouseEvent(*p, event);
  }
  return std::nullopt;
}

void FakeApplication::queueLeftMouseDown(double at, const Panel& panel, Point location, std::optional<InputOrigin> origin) {
  AppEvent e;
  e.kind = AppEvent::Kind::LeftMouseDown;
  e.windowId = panel.windowId();
  e.locationInWindow = location;
  e.origin = std::move(origin);
  auto pos = std::upper_bound(queue_.begin(), queue_.end(), at, [](double t, const Queued& q) { return t < q.at; });
  queue_.insert(pos, Queued{at, e});
}

}  // namespace platform::fake
