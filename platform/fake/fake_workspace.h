#pragma once
// A workspace of applications and a code identity per process.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

class FakeWorkspace : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override;
  std::vector<RunningApplication> runningApplications() override;
  bool activateWithOptions(const RunningApplication& app, unsigned options) override;
  std::optional<std::string> frontWindowInstance() override { return frontInstance; }

  std::vector<RunningApplication> running;
  std::optional<RunningApplication> frontmost;
  std::optional<std::string> frontInstance;
  int frontmostQueries = 0;
  std::vector<std::pair<RunningApplication, unsigned>> activations;
  // Models what activation does; by default nothing changes.
  std::function<void(const RunningApplication&)> onActivate;
};

struct SecCall {
  std::string op;  // "guest", "requirement", "check"
  int64_t pid = 0;
  std::string text;
};

class FakeCodeSigning : public CodeSigning {
 public:
  GuestResult copyGuestWithAttributesPid(int64_t pid, uint32_t flags) override;
  RequirementResult requirementCreateWithString(const std::string& text, uint32_t flags) override;
  OSStatus checkValidity(const SecCode& code, uint32_t flags, const SecRequirement& req) override;

  // pid -> the requirement texts its code satisfies. A pid absent here has no guest code.
  std::map<int64_t, std::set<std::string>> identities;
  std::set<std::string> uncompilable;  // requirement texts that fail to compile
  std::vector<SecCall> calls;
};

}  // namespace platform::fake
