#pragma once
// Runs a built program as a controller would: arguments, environment, a time limit; collects
// its exit status and both output streams.
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
  int status = -1;        // exit status; -1 when killed by a signal or not started
  int signal = 0;         // the signal that ended it, if any
  std::string out;
  std::string err;
  bool timedOut = false;  // killed at the time limit
};

// env entries are added to (or, with an empty-string value under "-NAME", removed from) the
// current environment. stdin is empty.
RunResult runBinary(const std::string& path, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env = {}, double timeoutSec = 10);

// Path of a built program in the build's bin folder.
std::string binaryPath(const std::string& name);

// What the address sanitizer's leak scan adds to a program's end: on a busy machine a few
// hundred milliseconds that are not the program's own. Nothing in other builds.
#ifdef __SANITIZE_ADDRESS__
inline constexpr double kExitScanSeconds = 0.5;
#else
inline constexpr double kExitScanSeconds = 0;
#endif

}  // namespace testsupport
