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

FakePanel::FakePanel(FakeApplication& app, int index, Rect contentRect, unsigned styleMask, int backing, bool defer)
    : app_(app), index_(index), styleMask_(styleMask), backing_(backing), defer_(defer), frame_(contentRect) {}

void FakePanel::log(const std::string& call) { app_.log.push_back("panel" + std::to_string(index_) + " " + call); }

void FakePanel::setOpaque(bool v) {
  Panel::setOpaque(v);
  log(std::string("setOpaque ") + (v ? "1" : "0"));
}
void FakePanel::setBackgroundColor(Color c) {
  Panel::setBackgroundColor(c);
  log("setBackgroundColor");
}
void FakePanel::setLevel(int l) {
  Panel::setLevel(l);
  log("setLevel " + std::to_string(l));
}
void FakePanel::setSharingType(int t) {
  Panel::setSharingType(t);
  log("setSharingType " + std::to_string(t));
}
void FakePanel::setIgnoresMouseEvents(bool v) {
  Panel::setIgnoresMouseEvents(v);
  log(std::string("setIgnoresMouseEvents ") + (v ? "1" : "0"));
}
void FakePanel::setHidesOnDeactivate(bool v) {
  Panel::setHidesOnDeactivate(v);
  log(std::string("setHidesOnDeactivate ") + (v ? "1" : "0"));
}
void FakePanel::setHasShadow(bool v) {
  Panel::setHasShadow(v);
  log(std::string("setHasShadow ") + (v ? "1" : "0"));
}
void FakePanel::setAlphaValue(double a) {
  Panel::setAlphaValue(a);
  log("setAlphaValue " + fmt(a));
}
void FakePanel::setCollectionBehavior(unsigned b) {
  Panel::setCollectionBehavior(b);
  log("setCollectionBehavior " + std::to_string(b));
}
void FakePanel::setContentView(std::shared_ptr<View> view) {
  Panel::setContentView(std::move(view));
  log("setContentView");
}
void FakePanel::orderFrontRegardless() {
  visible_ = true;
  ++orderFrontCount;
  log("orderFrontRegardless");
}
void FakePanel::orderOut() {
  visible_ = false;
  log("orderOut");
}
void FakePanel::setFrame(Rect frame, bool display) {
  frame_ = frame;
  if (display) ++displayCount;
  log("setFrame " + fmt(frame) + (display ? " display" : ""));
}
void FakePanel::setFrameOrigin(Point origin) {
  frame_.x = origin.x;
  frame_.y = origin.y;
  log("setFrameOrigin (" + fmt(origin.x) + "," + fmt(origin.y) + ")");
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
std::shared_ptr<Panel> FakeApplication::createPanel(Rect contentRect, unsigned styleMask, int backing, bool defer) {
  auto p = std::make_shared<FakePanel>(*this, static_cast<int>(panels.size()), contentRect, styleMask, backing, defer);
  panels.push_back(p);
  log.push_back("createPanel " + std::to_string(p->index()) + " " + fmt(contentRect) + " style " +
                std::to_string(styleMask) + " backing " + std::to_string(backing) + (defer ? " defer" : ""));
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
