#pragma once
// Remote-desktop relays on Linux: servers that share an existing display (x11vnc, TigerVNC's
// x0vncserver) post the remote person's input as XTEST requests of their own process. Such a
// process counts as a relay only when the machine's administrator would trust it:
// - its executable is a root-owned file that the system's packages installed, and it was
//   running before the controller started (an agent that starts its own relay and connects to
//   it relays the agent), or
// - it is named in the root-owned configuration file, which may also switch every relay off.
// Servers that are the display themselves (Xvnc, xrdp) are told by their own devices instead.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/remote_relays.h"

namespace platform::linux_impl {

// The configuration file: one absolute executable path a line, "#" comments; a line "none"
// trusts no relay at all, the built-in ones included.
inline constexpr const char* kRemoteRelaysConfig = "/etc/watchpane/remote-relays";

// A relay the packages install: its program name and the package that ships it.
struct PackagedRelay {
  const char* program;
  const char* package;
};
inline constexpr PackagedRelay kPackagedRelays[] = {
    {"x11vnc", "x11vnc"},
    {"x0vncserver", "tigervnc-scraping-server"},
    {"X0tigervnc", "tigervnc-scraping-server"},
};

// What the configuration file says, when it may be believed (root's, written by root only).
struct RelayConfig {
  bool noneTrusted = false;
  std::vector<std::string> programs;  // absolute paths
};
std::optional<RelayConfig> parseRelayConfig(const std::string& text);

class LinuxRemoteRelays : public RemoteRelays {
 public:
  // root: "/" on a real system; tests give a tree of their own (proc/, etc/, var/lib/dpkg/).
  explicit LinuxRemoteRelays(std::filesystem::path root = "/") : root_(std::move(root)) {}

  std::optional<RemoteRelay> relayFor(int64_t pid) override;
  void setController(pid_t controller) override { controller_ = controller; }

  // Whether a process's program is a packaged relay, by its executable path: the verdict's
  // name, or nothing.
  std::optional<std::string> packagedRelay(const std::string& executable) const;

 private:
  std::optional<RelayConfig> config() const;
  // Start time of a process in clock ticks since boot.
  std::optional<unsigned long long> startTicks(int64_t pid) const;
  bool rootOwned(const std::filesystem::path& file) const;

  std::filesystem::path root_;
  std::optional<pid_t> controller_;
};

}  // namespace platform::linux_impl
