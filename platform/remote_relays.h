#pragma once
// Remote-desktop relays: processes that post the input of a person who works this machine from
// another one. Their input is the person's; every other process's synthetic input is not.
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace platform {

struct RemoteRelay {
  std::string name;    // "x11vnc", "x0vncserver", "Jump Desktop Connect"
  std::string reason;  // why it is trusted, for diagnostics
};

class RemoteRelays {
 public:
  virtual ~RemoteRelays() = default;

  // Whether that process relays a remote person's input and is one this machine trusts to do
  // so, and which relay it is; nothing for every other process and whenever it cannot be told.
  // May be slow: callers keep the answer per process.
  virtual std::optional<RemoteRelay> relayFor(int64_t pid) = 0;

  // The controller whose agent the overlay watches: a relay it (or anything after it) started
  // relays the agent, not a person.
  virtual void setController(pid_t controller) { (void)controller; }
};

}  // namespace platform
