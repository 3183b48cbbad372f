#include "watchpane/input/remote_control.h"

#include "common/trace.h"

namespace watchpane::input {

bool isRemoteControlSource(platform::RemoteRelays& relays, RemoteControl& remote, int64_t pid) {
  if (auto known = remote.verdicts.find(pid); known != remote.verdicts.end()) return known->second.has_value();
  std::optional<platform::RemoteRelay> verdict;
  if (pid >= 1) verdict = relays.relayFor(pid);
  if (common::tracing()) {
    common::trace("input", "process " + std::to_string(pid) +
                               (verdict ? " is the remote relay " + verdict->name + " (" + verdict->reason + ")"
                                        : std::string(" is no trusted remote relay")));
  }
  const bool relay = verdict.has_value();
  remote.verdicts.emplace(pid, std::move(verdict));
  return relay;
}

bool isPersonsInput(platform::RemoteRelays& relays, RemoteControl& remote, const platform::InputOrigin& origin,
                    std::string_view what) {
  bool counts = false;
  switch (origin.provenance) {
    case platform::Provenance::Person:
    case platform::Provenance::RemotePerson:
      counts = true;
      break;
    case platform::Provenance::Software:
      // Posted by another process: only a remote-desktop relay posts a person's input.
      counts = origin.sender && isRemoteControlSource(relays, remote, *origin.sender);
      break;
    case platform::Provenance::Unknown:
      break;
  }
  if (common::tracing()) {
    common::trace("input", std::string(what) + (counts ? " counts: " : " ignored: ") + platform::describeOrigin(origin));
  }
  return counts;
}

}  // namespace watchpane::input
