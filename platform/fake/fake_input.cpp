#include <algorithm>

#include "platform/fake/fake_desktop.h"

namespace platform::fake {

std::shared_ptr<EventTap> FakeInput::tapCreate(TapLocation location, TapPlacement placement, TapOptions options,
                                               uint64_t mask, TapCallback callback) {
  log.push_back("tapCreate");
  if (!tapAvailable) return nullptr;
  auto t = std::make_shared<FakeTap>();
  t->location = location;
  t->placement = placement;
  t->options = options;
  t->mask = mask;
  t->callback = std::move(callback);
  tap = t;
  return t;
}

std::shared_ptr<RunLoopSource> FakeInput::createRunLoopSource(EventTap& t, long order) {
  log.push_back("createRunLoopSource " + std::to_string(order));
  auto s = std::make_shared<FakeRunLoopSource>();
  s->tap = dynamic_cast<FakeTap*>(&t);
  s->order = order;
  return s;
}

void FakeInput::addRunLoopSource(RunLoopSource& source, RunLoopMode mode) {
  log.push_back(std::string("addRunLoopSource ") + (mode == RunLoopMode::Common ? "common" : "default"));
  auto* s = dynamic_cast<FakeRunLoopSource*>(&source);
  if (s != nullptr && s->tap != nullptr) s->tap->addedInMode = mode;
}

void FakeInput::tapEnable(EventTap& t, bool enable) {
  ++enableCalls;
  log.push_back(std::string("tapEnable ") + (enable ? "1" : "0"));
  if (auto* f = dynamic_cast<FakeTap*>(&t)) f->enabled = enable;
}

double FakeInput::secondsSinceLastEventType(EventSourceState, uint32_t type) {
  idleQueries.push_back(type);
  auto it = lastEventAt.find(type);
  // Counters that never saw input report a very long idle time.
  if (it == lastEventAt.end()) return 1.0e9;
  return clock_.absoluteTime() - it->second;
}

std::shared_ptr<EventSource> FakeInput::createEventSource(EventSourceState state) {
  log.push_back("createEventSource " + std::to_string(static_cast<int>(state)));
  auto s = std::make_shared<FakeEventSource>();
  s->state = state;
  return s;
}

std::optional<KeyEvent> FakeInput::createKeyboardEvent(EventSource*, uint16_t virtualKey, bool keyDown) {
  log.push_back("createKeyboardEvent " + std::to_string(virtualKey) + (keyDown ? " down" : " up"));
  if (!keyEventsAvailable) return std::nullopt;
  return KeyEvent{virtualKey, keyDown, 0};
}

void FakeInput::postToPid(pid_t pid, const KeyEvent& event) {
  log.push_back("postToPid " + std::to_string(pid));
  posted.push_back({pid, event});
}

void FakeInput::scheduleEvent(double at, uint32_t type, InputEvent event) {
  event.type = type;
  Scheduled s{at, type, event};
  auto pos = std::upper_bound(scheduled_.begin(), scheduled_.end(), at,
                              [](double t, const Scheduled& e) { return t < e.at; });
  scheduled_.insert(pos, s);
}

void FakeInput::deliverUntil(double t) {
  while (!scheduled_.empty() && scheduled_.front().at <= t) {
    Scheduled s = scheduled_.front();
    scheduled_.erase(scheduled_.begin());
    if (clock_.absoluteTime() < s.at) clock_.setAbsolute(s.at);
    deliverNow(s.type, s.event);
  }
}

void FakeInput::deliverNow(uint32_t type, InputEvent event) {
  if (!tap || !tap->callback || !tap->addedInMode) return;
  // A disabled tap still gets the notifications that it was disabled.
  bool notification = type >= eventtype::TapDisabledByTimeout;
  if (!tap->enabled && !notification) return;
  if (!notification && type < 64 && (tap->mask & (uint64_t{1} << type)) == 0) return;
  event.type = type;
  tap->callback(type, event);
}

}  // namespace platform::fake
