#pragma once
// Remote-desktop relays on Linux: servers that share an existing display (x11vnc, TigerVNC's
// x0vncserver) post the remote person's input as XTEST requests of their own process. Such a
// process counts as a relay only when the machine's administrator would trust it:
// - its executable is a root-owned file that the system's packages installed, and it was
//   running before the controller started (an agent that starts its own relay and connects to
//   it relays the agent), or
// - it is named in the root-owned configuration file, which may also switch every relay off.
// A relay run by root (a system service) hides its executable from other users. It counts only
// when the configuration file names the program it calls itself (its command line and name, as
// only root can set them for a process of root's own), every one of its user ids is root's, so
// it is no program of ours (a set-user-id one keeps our real id), and it ran before the
// controller (an agent that has a service start a relay for its own connection relays itself).
// Servers that are the display themselves (Xvnc, xrdp) are told by their own devices instead.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unistd.h>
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
  // ownUid: the user this program runs as (tests give another).
  explicit LinuxRemoteRelays(std::filesystem::path root = "/", uid_t ownUid = ::getuid())
      : root_(std::move(root)), ownUid_(ownUid) {}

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
  // The verdict for a process whose executable cannot be read: root's relay named in the file.
  std::optional<RemoteRelay> hiddenRelay(int64_t pid, const std::optional<RelayConfig>& listed) const;
  bool startedBeforeController(int64_t pid) const;

  std::filesystem::path root_;
  uid_t ownUid_;
  std::optional<pid_t> controller_;
};

}  // namespace platform::linux_impl
