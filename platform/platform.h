#pragma once
// The set of desktop services a process stands on. A process builds one at start and hands it
// down by reference; tests hand down the in-memory one.
#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/diagnostics.h"
#include "platform/input.h"
#include "platform/remote_relays.h"
#include "platform/system.h"
#include "platform/workspace.h"

namespace platform {

struct Platform {
  Application& application;
  Input& input;
  Accessibility& accessibility;
  Workspace& workspace;
  RemoteRelays& remoteRelays;
  Files& files;
  Clock& clock;
  Processes& processes;
  StandardOutput& output;
  Diagnostics& diagnostics;
};

}  // namespace platform
