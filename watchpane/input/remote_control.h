#pragma once
// Recognises remote-desktop agents, whose posted input relays a person's own.
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/code_signing.h"

namespace watchpane::input {

struct RemoteControl {
  std::array<std::string, 2> requirements;  // code-requirement texts, tried in order
  std::map<int64_t, bool> verdicts;          // every answer, true and false alike, kept for life
};

// The two requirement texts, set up at process start.
RemoteControl makeRemoteControl();

// True when the process's running code satisfies one of the requirements; false on any failure.
bool isRemoteControlSource(platform::CodeSigning& codeSigning, RemoteControl& remote, int64_t pid);

}  // namespace watchpane::input
