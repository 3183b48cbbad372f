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

}  // namespace platform::fake
