#include "watchpane/input/remote_control.h"

namespace watchpane::input {

RemoteControl makeRemoteControl() {
  RemoteControl remote;
  // Apple's screen-sharing daemon and agent and its Remote Desktop agent, signed by Apple.
  remote.requirements[0] =
      R"(anchor apple and (identifier "com.apple.screensharing.daemon" or identifier )"
      R"("com.apple.screensharing.agent" or identifier "com.apple.RemoteDesktopAgent"))";
  // Jump Desktop Connect, Developer ID signed by its own team.
  remote.requirements[1] =
      R"(identifier "com.p5sys.jump.connect" and anchor apple generic and certificate )"
      R"(1[field.1.2.840.113635.100.6.2.6] and certificate leaf[field.1.2.840.113635.100.6.1.13] )"
      R"(and certificate leaf[subject.OU] = "2HCKV38EEC")";
  return remote;
}

namespace {

bool satisfiesARequirement(platform::CodeSigning& codeSigning, const RemoteControl& remote, int64_t pid) {
  if (pid < 1) return false;
  const platform::GuestResult guest = codeSigning.copyGuestWithAttributesPid(pid, platform::kSecCSDefaultFlags);
  if (guest.status != platform::errSecSuccess || !guest.code) return false;
  for (const std::string& text : remote.requirements) {
    // Compiled afresh for each new pid and dropped after use.
    const platform::RequirementResult requirement =
        codeSigning.requirementCreateWithString(text, platform::kSecCSDefaultFlags);
    if (requirement.status != platform::errSecSuccess || !requirement.requirement) continue;
    if (codeSigning.checkValidity(*guest.code, platform::kSecCSDefaultFlags, *requirement.requirement) ==
        platform::errSecSuccess) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool isRemoteControlSource(platform::CodeSigning& codeSigning, RemoteControl& remote, int64_t pid) {
  if (auto known = remote.verdicts.find(pid); known != remote.verdicts.end()) return known->second;
  // The check is slow, so every answer, false included, is kept for the life of the process.
  const bool verdict = satisfiesARequirement(codeSigning, remote, pid);
  remote.verdicts.emplace(pid, verdict);
  return verdict;
}

}  // namespace watchpane::input
