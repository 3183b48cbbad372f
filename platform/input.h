#pragma once
// The person's input as the desktop shows it: a stream of input events, each with who made it
// (decided by the backend, with its reason), idle counters for when no stream can be had, and a
// key posted to one process.
#include <functional>
#include <memory>
#include <sys/types.h>

#include "platform/events.h"

namespace platform {

// Keeps the listener of watchInput alive; dropping it stops the events.
class InputWatch {
 public:
  virtual ~InputWatch() = default;
};

// Run only while the program waits, never in the middle of its own work.
using InputListener = std::function<void(const InputEvent& event)>;

// The keys the programs post.
enum class Key : uint8_t { Escape };

class Input {
 public:
  virtual ~Input() = default;

  // Starts reporting input events of those kinds, of every provenance, to the listener.
  // Nothing when the desktop shows no input events to this program (no permission, no
  // readable device, no input extension): the idle counters must answer then.
  virtual std::shared_ptr<InputWatch> watchInput(InputKinds kinds, InputListener listener) = 0;

  // Seconds since the newest input of one of those kinds, of any provenance (the agent's own
  // included); a very large value when none was seen.
  virtual double secondsSinceInput(InputKinds kinds) = 0;

  // Posts a key press or release to that process alone; false when it cannot be sent to that
  // process without another receiving it. The backend reports input it posted itself as
  // software, whatever device it passed through.
  virtual bool postKey(pid_t pid, Key key, bool down) = 0;

  // Whether anything here tells of the person's input at all: a watch can be made or the idle
  // counters count. Without either nothing could ever pause the agent.
  virtual bool seesPersonInput() { return true; }
};

}  // namespace platform
