#include <algorithm>

#include "platform/fake/fake_desktop.h"

namespace platform::fake {

std::shared_ptr<InputWatch> FakeInput::watchInput(InputKinds kinds, InputListener listener) {
  if (!watchAvailable || !listener) return nullptr;
  auto w = std::make_shared<FakeInputWatch>();
  w->kinds = kinds;
  w->listener = std::move(listener);
  watch = w;
  return w;
}

double FakeInput::secondsSinceInput(InputKinds kinds) {
  idleQueries.push_back(kinds);
  // Counters that never saw input report a very long idle time.
  double age = 1.0e9;
  for (const auto& [kind, at] : lastInputAt) {
    if (kinds.contains(kind)) age = std::min(age, clock_.absoluteTime() - at);
  }
  return age;
}

bool FakeInput::postKey(pid_t pid, Key key, bool down) {
  if (!keyEventsAvailable || pid < 1) return false;
  posted.push_back({pid, key, down});
  return true;
}

void FakeInput::scheduleEvent(double at, InputEvent event) {
  auto pos = std::upper_bound(scheduled_.begin(), scheduled_.end(), at,
                              [](double t, const Scheduled& e) { return t < e.at; });
  scheduled_.insert(pos, Scheduled{at, std::move(event)});
}

void FakeInput::deliverUntil(double t) {
  while (!scheduled_.empty() && scheduled_.front().at <= t) {
    Scheduled s = scheduled_.front();
    scheduled_.erase(scheduled_.begin());
    if (clock_.absoluteTime() < s.at) clock_.setAbsolute(s.at);
    deliverNow(s.event);
  }
}

void FakeInput::deliverNow(const InputEvent& event) {
  auto w = watch.lock();
  if (!w || !w->kinds.contains(event.kind)) return;
  w->listener(event);
}

std::optional<RemoteRelay> FakeRemoteRelays::relayFor(int64_t pid) {
  asked.push_back(pid);
  auto it = relays.find(pid);
  if (it == relays.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform::fake
