#pragma once
// The in-memory desktop for unit tests: a clock the test sets, screens the test sizes, panels and
// views that record what they did and drew, injectable input, an accessibility tree and a
// workspace built in code, remote relays by pid, and a log where order matters.
#include <memory>

#include "platform/fake/fake_system.h"
#include "platform/fake/fake_drawing.h"
#include "platform/fake/fake_application.h"
#include "platform/fake/fake_input.h"
#include "platform/fake/fake_accessibility.h"
#include "platform/fake/fake_workspace.h"
#include "platform/fake/fake_diagnostics.h"
#include "platform/platform.h"

namespace platform::fake {

class FakeDesktop {
 public:
  FakeDesktop();
  Platform& platform() { return platform_; }

  FakeClock clock;
  FakeFiles files{clock};
  FakeProcesses processes{clock};
  FakeOutput output;
  FakeInput input{clock};
  FakeApplication application{clock, input};
  FakeAccessibility accessibility;
  FakeWorkspace workspace;
  FakeRemoteRelays remoteRelays;
  FakeDiagnostics diagnostics;

  // A 1440 x 900 screen with a 25-point menu bar and no Dock, as on a laptop.
  std::shared_ptr<FakeScreen> addStandardScreen();

 private:
  Platform platform_;
};

}  // namespace platform::fake
