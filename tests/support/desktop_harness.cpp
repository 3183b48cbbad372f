#include "tests/support/desktop_harness.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

std::string script() { return std::string(WP_SOURCE_DIR) + "/scripts/desktop-session"; }

std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& a,
                                           const std::map<std::string, std::string>& b) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [k, v] : a) merged[k] = v;
  for (const auto& [k, v] : b) merged[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : merged) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

bool DesktopHarness::xvfbInstalled() { return ::access("/usr/bin/Xvfb", X_OK) == 0; }
bool DesktopHarness::swayInstalled() { return ::access("/usr/bin/sway", X_OK) == 0; }
bool DesktopHarness::installed(const std::string& program) {
  return ::access(("/usr/bin/" + program).c_str(), X_OK) == 0;
}

DesktopHarness::DesktopHarness(DesktopOptions o, const std::vector<std::string>& serverArguments) {
  std::vector<std::string> args{"start", "--size", std::to_string(o.width) + "x" + std::to_string(o.height),
                                "--owner", std::to_string(::getpid())};
  if (!o.windowManager) args.push_back("--no-wm");
  if (o.windowManager && o.windowManagerName != nullptr) {
    args.push_back("--wm");
    args.push_back(o.windowManagerName);
  }
  if (o.compositor) args.push_back("--compositor");
  if (o.accessibility) args.push_back("--accessibility");
  if (o.nested) args.push_back("--nested");
  if (o.remote != Remote::Off) args.insert(args.end(), {"--remote-with", o.remote == Remote::Vnc ? "vnc" : "xrdp"});
  if (o.wayland) {
    const char* names[] = {"sway", "weston", "mutter", "kwin", "gnome-shell"};
    args.insert(args.end(), {"--wayland-with", names[static_cast<int>(o.waylandCompositor)]});
    if (o.shellExtension) args.push_back("--shell-extension");
  }
  for (const auto& a : serverArguments) args.insert(args.end(), {"--server-arg", a});
  // GNOME Shell takes 15 s or more to come up on a loaded machine.
  RunResult r = runBinary(script(), args, {}, o.wayland && o.waylandCompositor == Compositor::GnomeShell ? 90 : 30);
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "SESSION_DIR") {
      session_ = value;
    } else if (key == "OUTER_DISPLAY") {
      outer_ = value;
    } else if (key == "SERVER_PID") {
      serverPid_ = static_cast<pid_t>(std::atoi(value.c_str()));
    } else {
      env_[key] = value;
    }
  }
  ok_ = r.status == 0 && !session_.empty() && (env_.count("DISPLAY") != 0 || env_.count("WAYLAND_DISPLAY") != 0);
  if (!ok_) error_ = "desktop did not start: " + r.err;
  // The programs see only this desktop, whatever session the tests themselves run in.
  if (ok_) env_[o.wayland ? "DISPLAY" : "WAYLAND_DISPLAY"] = "";
}

DesktopHarness::~DesktopHarness() {
  for (pid_t pid : children_) ::kill(pid, SIGTERM);
  for (pid_t pid : children_) {
    for (int i = 0; i < 50; ++i) {
      if (::waitpid(pid, nullptr, WNOHANG) != 0) break;
      ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, WNOHANG);
  }
  if (!session_.empty()) runBinary(script(), {"stop", session_}, {}, 10);
}

pid_t DesktopHarness::spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnv) {
  if (argv.empty()) return -1;
  std::vector<std::string> envStrings = mergedEnvironment(env_, extraEnv);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> cargv;
  for (auto& s : args) cargv.push_back(s.data());
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  children_.push_back(pid);
  return pid;
}

RunResult DesktopHarness::run(const std::vector<std::string>& argv, double timeoutSec,
                              const std::map<std::string, std::string>& extraEnv) {
  if (argv.empty()) return {};
  std::map<std::string, std::string> env = env_;
  for (const auto& [k, v] : extraEnv) env[k] = v;
  std::string path = argv[0];
  if (path.find('/') == std::string::npos) {
    // Look the program up on the PATH, as a shell would.
    const char* p = std::getenv("PATH");
    std::istringstream dirs(p != nullptr ? p : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      std::string candidate = dir + "/" + argv[0];
      if (::access(candidate.c_str(), X_OK) == 0) {
        path = candidate;
        break;
      }
    }
  }
  return runBinary(path, {argv.begin() + 1, argv.end()}, env, timeoutSec);
}

}  // namespace testsupport
