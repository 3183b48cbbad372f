#pragma once
// Listen-only input tap, idle counters and posting keyboard events to one process.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

#include "platform/events.h"

namespace platform {

enum class TapLocation { HID, Session, AnnotatedSession };
enum class TapPlacement { HeadInsert, TailAppend };
enum class TapOptions { Default, ListenOnly };
enum class RunLoopMode { Default, Common };
enum class EventSourceState { Private = -1, CombinedSession = 0, HIDSystem = 1 };

// The tap's callback: the event type and the event. A listen-only tap cannot change events.
using TapCallback = std::function<void(uint32_t type, const InputEvent& event)>;

class EventTap {
 public:
  virtual ~EventTap() = default;
};
class RunLoopSource {
 public:
  virtual ~RunLoopSource() = default;
};
class EventSource {
 public:
  virtual ~EventSource() = default;
};

// A keyboard event made for posting; sourceUserData travels with it.
struct KeyEvent {
  uint16_t keyCode = 0;
  bool keyDown = true;
  int64_t sourceUserData = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class Input {
 public:
  virtual ~Input() = default;

  // Nothing when no tap can be made (for example without the permission to observe input).
  virtual std::shared_ptr<EventTap> tapCreate(TapLocation location, TapPlacement placement,
                                              TapOptions options, uint64_t eventsOfInterest,
                                              TapCallback callback) = 0;
  virtual std::shared_ptr<RunLoopSource> createRunLoopSource(EventTap& tap, long order) = 0;
  // Adds the source to the current (main) thread's run loop.
  virtual void addRunLoopSource(RunLoopSource& source, RunLoopMode mode) = 0;
  virtual void tapEnable(EventTap& tap, bool enable) = 0;

  // Seconds since the last event of the type, for the given source state.
  virtual double secondsSinceLastEventType(EventSourceState state, uint32_t type) = 0;

  virtual std::shared_ptr<EventSource> createEventSource(EventSourceState state) = 0;
  virtual std::optional<KeyEvent> createKeyboardEvent(EventSource* source, uint16_t virtualKey,
                                                      bool keyDown) = 0;
  // Posts the event to that process alone.
  virtual void postToPid(pid_t pid, const KeyEvent& event) = 0;

  // Whether anything here tells of the person's input at all: a tap can be made or the idle
  // counters count. Without either nothing could ever pause the agent.
  virtual bool seesPersonInput() { return true; }
};

}  // namespace platform
