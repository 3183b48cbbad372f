#include "platform/linux/stop_requests.h"

#include <csignal>
#include <initializer_list>

namespace platform::linux_impl {

namespace {

volatile std::sig_atomic_t signalled = 0;

void onStopSignal(int) { signalled = 1; }

}  // namespace

void deferStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // Calls the signal lands in go on; the flag is looked at on the next tick.
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

bool stopSignalled() { return signalled != 0; }

}  // namespace platform::linux_impl
