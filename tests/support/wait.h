#pragma once
// Polling for something a separate process does, with a time limit.
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// True as soon as done() holds; false when it still does not after timeoutSec. A check that
// starts a process wants a longer interval than one that reads a file.
inline bool waitFor(const std::function<bool()>& done, double timeoutSec = 10,
                    std::chrono::milliseconds every = std::chrono::milliseconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSec);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace testsupport
