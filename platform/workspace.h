#pragma once
// Running applications and the frontmost one.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct RunningApplication {
  pid_t processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  // In the desktop's order.
  virtual std::vector<RunningApplication> runningApplications() = 0;
  // Asks the application to activate; the result says only whether the request was made.
  virtual bool activateWithOptions(const RunningApplication& app, unsigned options) = 0;
};

}  // namespace platform
