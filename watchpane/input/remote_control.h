#pragma once
// Recognises remote-desktop relays, whose posted input relays a person's own.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/events.h"
#include "platform/remote_relays.h"

namespace watchpane::input {

struct RemoteControl {
  // Every answer, relay or not, kept for the life of the process: the check is slow.
  std::map<int64_t, std::optional<platform::RemoteRelay>> verdicts;
};

// True when the process is a remote-desktop relay this machine trusts; false on any failure.
bool isRemoteControlSource(platform::RemoteRelays& relays, RemoteControl& remote, int64_t pid);

// Whether an input counts as the person's: from a device of the machine, through a relay the
// desktop itself recognised, or sent by a process that is a trusted relay. Everything else
// (the agent's input, our own, input nobody can place) is not. The decision is traced.
bool isPersonsInput(platform::RemoteRelays& relays, RemoteControl& remote, const platform::InputOrigin& origin,
                    std::string_view what);

}  // namespace watchpane::input
