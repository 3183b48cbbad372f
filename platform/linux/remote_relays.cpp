#include "platform/linux/remote_relays.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/trace.h"

namespace platform::linux_impl {

namespace {

std::optional<std::string> readText(const std::filesystem::path& path, size_t limit = 1 << 20) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

std::optional<RelayConfig> parseRelayConfig(const std::string& text) {
  RelayConfig config;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = trimmed(line);
    if (line.empty()) continue;
    if (line == "none") {
      config.noneTrusted = true;
    } else if (line.front() == '/') {
      config.programs.push_back(line);
    }
    // Anything else is no path: passed over, so a typo trusts nothing.
  }
  return config;
}

bool LinuxRemoteRelays::rootOwned(const std::filesystem::path& file) const {
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0) return false;
  // Root's, and no one else may write it.
  return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<RelayConfig> LinuxRemoteRelays::config() const {
  const std::filesystem::path file = root_ / std::filesystem::path(kRemoteRelaysConfig).relative_path();
  if (!rootOwned(file) || !rootOwned(file.parent_path())) return std::nullopt;
  const std::optional<std::string> text = readText(file, 64 * 1024);
  if (!text) return std::nullopt;
  return parseRelayConfig(*text);
}

std::optional<std::string> LinuxRemoteRelays::packagedRelay(const std::string& executable) const {
  const std::string program = std::filesystem::path(executable).filename();
  for (const PackagedRelay& relay : kPackagedRelays) {
    if (program != relay.program) continue;
    if (!rootOwned(root_ / std::filesystem::path(executable).relative_path())) return std::nullopt;
    // The package's own list of the files it installed names this very file.
    const std::filesystem::path info = root_ / "var/lib/dpkg/info";
    for (const std::string& list : {std::string(relay.package) + ".list", std::string(relay.package) + ":amd64.list",
                                    std::string(relay.package) + ":arm64.list"}) {
      const std::optional<std::string> files = readText(info / list, 4 << 20);
      if (!files) continue;
      std::istringstream lines(*files);
      std::string line;
      // dpkg may list the file under /usr or, on merged-/usr systems, under /bin.
      while (std::getline(lines, line)) {
        if (line == executable || "/usr" + line == executable) return std::string(relay.program);
      }
    }
  }
  return std::nullopt;
}

std::optional<unsigned long long> LinuxRemoteRelays::startTicks(int64_t pid) const {
  const std::optional<std::string> stat = readText(root_ / "proc" / std::to_string(pid) / "stat", 4096);
  if (!stat) return std::nullopt;
  // The command name may hold spaces and parentheses: fields count from the last ')'.
  const auto close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(close + 1));
  std::string field;
  // Field 3 (state) is the first after the name; the start time is field 22.
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return std::nullopt;
  }
  char* end = nullptr;
  const unsigned long long ticks = std::strtoull(field.c_str(), &end, 10);
  if (end == field.c_str() || *end != '\0') return std::nullopt;
  return ticks;
}

bool LinuxRemoteRelays::startedBeforeController(int64_t pid) const {
  const int64_t reference = controller_ ? *controller_ : ::getpid();
  const std::optional<unsigned long long> relayStart = startTicks(pid);
  const std::optional<unsigned long long> referenceStart = startTicks(reference);
  return relayStart && referenceStart && *relayStart < *referenceStart;
}

std::optional<RemoteRelay> LinuxRemoteRelays::hiddenRelay(int64_t pid, const std::optional<RelayConfig>& listed) const {
  if (!listed || listed->programs.empty()) return std::nullopt;
  const std::filesystem::path proc = root_ / "proc" / std::to_string(pid);
  // Real, effective, saved and file-system user ids: all root's.
  const std::optional<std::string> status = readText(proc / "status", 64 * 1024);
  if (!status) return std::nullopt;
  const auto at = status->find("\nUid:");
  if (at == std::string::npos) return std::nullopt;
  std::istringstream ids(status->substr(at + 5, status->find('\n', at + 1) - at - 5));
  int count = 0;
  long long id = 0;
  while (ids >> id) {
    if (id != 0) return std::nullopt;
    ++count;
  }
  if (count != 4 || ownUid_ == 0) return std::nullopt;

  const std::optional<std::string> cmdline = readText(proc / "cmdline", 64 * 1024);
  const std::optional<std::string> comm = readText(proc / "comm", 256);
  if (!cmdline || !comm) return std::nullopt;
  const std::string argv0 = cmdline->substr(0, cmdline->find('\0'));
  const std::string name = trimmed(comm->substr(0, comm->find('\n')));
  for (const std::string& program : listed->programs) {
    const std::string file = std::filesystem::path(program).filename();
    // The kernel keeps the first 15 bytes of the executable's name as the process's name.
    const bool called = argv0 == program || (argv0.find('/') == std::string::npos && argv0 == file);
    if (!called || name != file.substr(0, 15)) continue;
    if (!startedBeforeController(pid)) {
      common::trace("input", "process " + std::to_string(pid) + " (root's " + file +
                                 ") started after the controller: it relays the agent");
      return std::nullopt;
    }
    return RemoteRelay{file, "root's, named in " + std::string(kRemoteRelaysConfig) + ", running before the controller"};
  }
  return std::nullopt;
}

std::optional<RemoteRelay> LinuxRemoteRelays::relayFor(int64_t pid) {
  if (pid < 1 || pid == ::getpid()) return std::nullopt;
  const std::optional<RelayConfig> listed = config();
  if (listed && listed->noneTrusted) return std::nullopt;
  std::error_code error;
  const std::filesystem::path exe =
      std::filesystem::read_symlink(root_ / "proc" / std::to_string(pid) / "exe", error);
  // Another user's process hides its executable: only root's, named in the file, may count.
  if (error || exe.empty()) return hiddenRelay(pid, listed);
  const std::string executable = exe.string();

  if (listed) {
    for (const std::string& program : listed->programs) {
      if (program == executable) {
        return RemoteRelay{exe.filename().string(), "named in " + std::string(kRemoteRelaysConfig)};
      }
    }
  }
  const std::optional<std::string> name = packagedRelay(executable);
  if (!name) return std::nullopt;
  // Started before the controller (or, without one, before this program): the agent did not
  // start it to pass for the person.
  if (!startedBeforeController(pid)) {
    common::trace("input", "process " + std::to_string(pid) + " (" + *name +
                               ") is a packaged relay started after the controller: it relays the agent");
    return std::nullopt;
  }
  return RemoteRelay{*name, "packaged, root-owned, running before the controller"};
}

}  // namespace platform::linux_impl
