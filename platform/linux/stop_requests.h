#pragma once
// Requests to end the process (SIGTERM, SIGINT, SIGHUP) turned into a flag that the process
// looks at, so it ends the way it always ends instead of dying by the signal.
namespace platform::linux_impl {

// From now on the three signals only set the flag.
void deferStopSignals();
// One of them came since deferStopSignals.
bool stopSignalled();

}  // namespace platform::linux_impl
