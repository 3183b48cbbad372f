#include "platform/linux/process_app_id.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace platform::linux_impl {

namespace {

constexpr size_t kReadLimit = 256 * 1024;

std::string readSmall(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string data;
  data.resize(kReadLimit);
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

std::string_view baseName(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view withoutDesktopSuffix(std::string_view id) {
  constexpr std::string_view suffix = ".desktop";
  if (id.size() > suffix.size() && id.ends_with(suffix)) id.remove_suffix(suffix.size());
  return id;
}

// systemd escapes a unit name's special characters as \xNN.
std::string unescapeUnit(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 2, 2)), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// NUL-separated entries (environ, cmdline).
std::vector<std::string_view> entries(std::string_view data) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string_view::npos) end = data.size();
    out.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

void addOnce(std::vector<std::string>& ids, std::string_view id) {
  if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
}

}  // namespace

std::optional<std::string> appIdFromCgroup(std::string_view cgroup) {
  // The unified hierarchy's line ("0::/user.slice/.../app-gnome-org.gnome.Maps-2841.scope"),
  // else any line's path: its last part is the unit the process runs in.
  std::string_view best;
  size_t start = 0;
  while (start < cgroup.size()) {
    size_t end = cgroup.find('\n', start);
    if (end == std::string_view::npos) end = cgroup.size();
    std::string_view line = cgroup.substr(start, end - start);
    start = end + 1;
    auto colon = line.rfind(':');
    if (colon == std::string_view::npos) continue;
    std::string_view unit = baseName(line.substr(colon + 1));
    if (!unit.starts_with("app-")) continue;
    if (best.empty() || line.starts_with("0::")) best = unit;
  }
  if (best.empty()) return std::nullopt;
  std::string_view name = best.substr(4);
  if (name.ends_with(".scope")) {
    // app[-LAUNCHER]-ID-RANDOM.scope
    name.remove_suffix(6);
    auto dash = name.rfind('-');
    if (dash == std::string_view::npos) return std::nullopt;
    name = name.substr(0, dash);
  } else if (name.ends_with(".service")) {
    // app[-LAUNCHER]-ID[@RANDOM].service
    name.remove_suffix(8);
    if (auto at = name.find('@'); at != std::string_view::npos) name = name.substr(0, at);
  } else {
    return std::nullopt;
  }
  // The launcher's name has no dash; a dash in the id itself is escaped.
  if (auto dash = name.find('-'); dash != std::string_view::npos) name = name.substr(dash + 1);
  if (name.empty()) return std::nullopt;
  return unescapeUnit(name);
}

std::optional<std::string> appIdFromFlatpakInfo(std::string_view info) {
  bool inApplication = false;
  size_t start = 0;
  while (start < info.size()) {
    size_t end = info.find('\n', start);
    if (end == std::string_view::npos) end = info.size();
    std::string_view line = info.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("[")) {
      inApplication = line == "[Application]";
    } else if (inApplication && line.starts_with("name=") && line.size() > 5) {
      return std::string(line.substr(5));
    }
  }
  return std::nullopt;
}

// The desktop file GIO launched this very process from (its children inherit the variable but
// not the pid), without its ".desktop".
static std::optional<std::string> gioLaunchedDesktopFile(const std::string& dir, pid_t pid) {
  std::string_view launchedFile;
  bool launchedThis = false;
  const std::string environ = readSmall(dir + "/environ");
  for (std::string_view entry : entries(environ)) {
    if (entry.starts_with("GIO_LAUNCHED_DESKTOP_FILE=")) launchedFile = entry.substr(26);
    if (entry.starts_with("GIO_LAUNCHED_DESKTOP_FILE_PID=")) launchedThis = entry.substr(30) == std::to_string(pid);
  }
  std::string_view name = withoutDesktopSuffix(baseName(launchedFile));
  if (!launchedThis || name.empty()) return std::nullopt;
  return std::string(name);
}

std::vector<std::string> processAppIds(pid_t pid, const std::string& procRoot) {
  std::vector<std::string> ids;
  if (pid < 1) return ids;
  const std::string dir = procRoot + "/" + std::to_string(pid);
  if (auto id = appIdFromFlatpakInfo(readSmall(dir + "/root/.flatpak-info"))) addOnce(ids, *id);
  if (auto id = appIdFromCgroup(readSmall(dir + "/cgroup"))) addOnce(ids, *id);
  if (auto launched = gioLaunchedDesktopFile(dir, pid)) addOnce(ids, *launched);
  return ids;
}

std::vector<std::string> programNames(pid_t pid, const std::string& procRoot) {
  std::vector<std::string> names;
  if (pid < 1) return names;
  const std::string cmdline = readSmall(procRoot + "/" + std::to_string(pid) + "/cmdline");
  auto args = entries(cmdline);
  if (args.empty()) return names;
  // A program that rewrote its title (Chromium) leaves one entry: its arguments after blanks.
  if (args.size() == 1 && args.front().find(' ') != std::string_view::npos) {
    std::string_view line = args.front();
    args.clear();
    size_t start = 0;
    while (start < line.size()) {
      size_t end = line.find(' ', start);
      if (end == std::string_view::npos) end = line.size();
      if (end > start) args.push_back(line.substr(start, end - start));
      start = end + 1;
    }
  }
  std::string_view program = baseName(args.front());
  addOnce(names, program);
  static constexpr std::string_view kInterpreters[] = {"python", "perl", "ruby", "node", "gjs", "lua"};
  bool interpreter = std::any_of(std::begin(kInterpreters), std::end(kInterpreters),
                                 [&](std::string_view i) { return program.starts_with(i); });
  if (interpreter) {
    // The first argument that is no option: the script.
    for (size_t i = 1; i < args.size(); ++i) {
      if (!args[i].empty() && args[i].front() != '-') {
        addOnce(names, baseName(args[i]));
        break;
      }
    }
  }
  return names;
}

std::optional<std::string> applicationIdentifier(pid_t pid, const std::vector<std::string>& applicationIds,
                                                 const std::string& procRoot) {
  const std::vector<std::string> programs = programNames(pid, procRoot);
  for (const auto& id : applicationIds) {
    std::string_view own = withoutDesktopSuffix(id);
    // X's class is the program's name with a capital.
    const bool program = std::any_of(programs.begin(), programs.end(), [&](const std::string& p) {
      return p.size() == own.size() && std::equal(p.begin(), p.end(), own.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
             });
    });
    if (!own.empty() && !program) return std::string(own);
  }
  if (pid > 0) {
    const std::string dir = procRoot + "/" + std::to_string(pid);
    std::optional<std::string> desktopFile = appIdFromCgroup(readSmall(dir + "/cgroup"));
    if (!desktopFile) desktopFile = gioLaunchedDesktopFile(dir, pid);
    if (desktopFile) return desktopFile;
    if (auto flatpak = appIdFromFlatpakInfo(readSmall(dir + "/root/.flatpak-info"))) return flatpak;
  }
  if (!programs.empty()) return programs.back();
  return std::nullopt;
}

std::optional<std::string> appIdFromAccessiblePath(std::string_view path) {
  // Other toolkits (and GTK 3's bridge) serve their objects under /org/a11y/atspi; GTK 4 serves an
  // application without an id under /org/gtk.
  if (path.starts_with("/org/a11y/") || path.starts_with("/org/gtk/")) return std::nullopt;
  auto at = path.find("/a11y/");
  if (at == std::string_view::npos || at < 2 || path.front() != '/') return std::nullopt;
  std::string id(path.substr(1, at - 1));
  std::replace(id.begin(), id.end(), '/', '.');
  // Reverse DNS: two parts at least.
  if (id.find('.') == std::string::npos) return std::nullopt;
  return id;
}

bool appIdMatches(std::string_view appId, const std::vector<std::string>& ids) {
  appId = withoutDesktopSuffix(appId);
  if (appId.empty()) return false;
  return std::any_of(ids.begin(), ids.end(), [&](const std::string& id) { return withoutDesktopSuffix(id) == appId; });
}

}  // namespace platform::linux_impl
