#pragma once
// Input events with any source, taps, idle counters and posted keys.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/fake/fake_system.h"

namespace platform::fake {

class FakeTap : public EventTap {
 public:
  TapLocation location;
  TapPlacement placement;
  TapOptions options;
  uint64_t mask;
  TapCallback callback;
  bool enabled = false;
  std::optional<RunLoopMode> addedInMode;  // set when its run-loop source was added
};

class FakeRunLoopSource : public RunLoopSource {
 public:
  FakeTap* tap = nullptr;
  long order = 0;
};

class FakeEventSource : public EventSource {
 public:
  EventSourceState state = EventSourceState::HIDSystem;
};

struct PostedKey {
  pid_t pid;
  KeyEvent event;
};

class FakeInput : public Input {
 public:
  explicit FakeInput(FakeClock& clock) : clock_(clock) {}

  std::shared_ptr<EventTap> tapCreate(TapLocation location, TapPlacement placement, TapOptions options,
                                      uint64_t mask, TapCallback callback) override;
  std::shared_ptr<RunLoopSource> createRunLoopSource(EventTap& tap, long order) override;
  void addRunLoopSource(RunLoopSource& source, RunLoopMode mode) override;
  void tapEnable(EventTap& tap, bool enable) override;
  double secondsSinceLastEventType(EventSourceState state, uint32_t type) override;
  std::shared_ptr<EventSource> createEventSource(EventSourceState state) override;
  std::optional<KeyEvent> createKeyboardEvent(EventSource* source, uint16_t virtualKey, bool keyDown) override;
  void postToPid(pid_t pid, const KeyEvent& event) override;
  bool seesPersonInput() override { return personInputSeen; }

  // Test side.
  bool tapAvailable = true;           // false: tapCreate gives nothing
  bool personInputSeen = true;        // false: neither a tap nor idle counters exist
  bool keyEventsAvailable = true;     // false: createKeyboardEvent gives nothing
  std::shared_ptr<FakeTap> tap;       // the last tap made
  int enableCalls = 0;
  std::vector<std::string> log;       // "tapCreate", "createRunLoopSource", "addRunLoopSource common", "tapEnable 1" ...
  std::vector<PostedKey> posted;
  std::vector<uint32_t> idleQueries;  // types asked, in order
  // Absolute time of the last event of each type for the idle counters; never seen: absent.
  std::map<uint32_t, double> lastEventAt;

  // An event for the tap at an absolute time; delivered during the run loop's waits when the tap
  // is enabled and its source was added to the run loop.
  void scheduleEvent(double atAbsolute, uint32_t type, InputEvent event);
  // Delivers every scheduled event up to the time given, moving the clock to each.
  void deliverUntil(double absoluteTime);
  // Delivers one event at once, as the run loop would.
  void deliverNow(uint32_t type, InputEvent event);

 private:
  struct Scheduled {
    double at;
    uint32_t type;
    InputEvent event;
  };
  FakeClock& clock_;
  std::vector<Scheduled> scheduled_;
};

}  // namespace platform::fake
