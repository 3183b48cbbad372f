#pragma once
// Input events of any provenance, the idle counters, posted keys and remote relays.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/fake/fake_system.h"

namespace platform::fake {

class FakeInputWatch : public InputWatch {
 public:
  InputKinds kinds;
  InputListener listener;
};

struct PostedKey {
  pid_t pid;
  Key key;
  bool down;
  friend bool operator==(const PostedKey&, const PostedKey&) = default;
};

class FakeInput : public Input {
 public:
  explicit FakeInput(FakeClock& clock) : clock_(clock) {}

  std::shared_ptr<InputWatch> watchInput(InputKinds kinds, InputListener listener) override;
  double secondsSinceInput(InputKinds kinds) override;
  bool postKey(pid_t pid, Key key, bool down) override;
  bool seesPersonInput() override { return personInputSeen; }

  // Test side.
  bool watchAvailable = true;      // false: watchInput gives nothing
  bool personInputSeen = true;     // false: neither events nor idle counters exist
  bool keyEventsAvailable = true;  // false: postKey sends nothing
  std::weak_ptr<FakeInputWatch> watch;  // the last watch made
  std::vector<PostedKey> posted;
  std::vector<InputKinds> idleQueries;  // the kinds asked, in order
  // Absolute time of the newest input of each kind for the idle counters; never seen: absent.
  std::map<InputKind, double> lastInputAt;

  // An event at an absolute time; delivered during the run loop's waits while watched.
  void scheduleEvent(double atAbsolute, InputEvent event);
  // Delivers every scheduled event up to the time given, moving the clock to each.
  void deliverUntil(double absoluteTime);
  // Delivers one event at once, as the run loop would.
  void deliverNow(const InputEvent& event);

 private:
  struct Scheduled {
    double at;
    InputEvent event;
  };
  FakeClock& clock_;
  std::vector<Scheduled> scheduled_;
};

// Relays by pid; every other pid is none. Records each question.
class FakeRemoteRelays : public RemoteRelays {
 public:
  std::optional<RemoteRelay> relayFor(int64_t pid) override;
  void setController(pid_t pid) override { controller = pid; }

  std::map<int64_t, RemoteRelay> relays;
  std::vector<int64_t> asked;
  std::optional<pid_t> controller;
};

}  // namespace platform::fake
