#pragma once
// A nested desktop for the input services: the services run in this process on the inner
// display; xdotool on the outer display gives hardware-like input, on the inner one XTEST input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/desktop_services.h"
#include "platform/linux/linux_system.h"
#include "platform/x11/x_connection.h"
#include "tests/support/desktop_harness.h"

namespace inputtest {

using platform::linux_impl::XConnection;

class InputDesktop {
 public:
  InputDesktop() {
    testsupport::DesktopOptions options;
    options.nested = true;
    options.windowManager = false;  // no root menus or key bindings in the way
    desktop_ = std::make_unique<testsupport::DesktopHarness>(options);
    if (!desktop_->ok()) return;
    ::setenv("DISPLAY", desktop_->display().c_str(), 1);
    // No kernel devices: these tests are about the X signal, whatever the machine has.
    ::setenv("WATCHPANE_INPUT_ROOT", "/nonexistent-input-root", 1);
    x = XConnection::open();
    if (x) input = platform::linux_impl::makeX11Input(x, clock);
  }
  ~InputDesktop() {
    input.reset();
    x.reset();
  }
  bool ok() const { return desktop_->ok() && x && input; }
  std::string error() const { return desktop_->ok() ? "cannot open the inner display" : desktop_->error(); }

  // xdotool on the outer display: reaches the inner one through Xephyr's own devices.
  testsupport::RunResult hardware(std::vector<std::string> args) { return xdotool(desktop_->outerDisplay(), args); }
  // xdotool on the inner display: XTEST.
  testsupport::RunResult synthetic(std::vector<std::string> args) { return xdotool(desktop_->display(), args); }

  // Runs the connection's dispatch, as the run loop's waits do, until the condition holds or
  // the time is up; whether it held.
  bool pumpUntil(const std::function<bool()>& done, double timeoutSec = 3) {
    const double deadline = clock.absoluteTime() + timeoutSec;
    while (!done()) {
      const double left = deadline - clock.absoluteTime();
      if (left <= 0) return false;
      x->waitReadable(left < 0.05 ? left : 0.05);
      x->dispatchPending();
    }
    return true;
  }
  void pumpFor(double seconds) {
    pumpUntil([] { return false; }, seconds);
  }

  testsupport::DesktopHarness& desktop() { return *desktop_; }

  platform::linux_impl::LinuxClock clock;
  std::shared_ptr<XConnection> x;
  std::unique_ptr<platform::Input> input;

 private:
  testsupport::RunResult xdotool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return desktop_->run(args, 10, {{"DISPLAY", display}});
  }
  std::unique_ptr<testsupport::DesktopHarness> desktop_;
};

// One nested desktop for a whole suite: starting one takes a while.
class InputDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testsupport::DesktopHarness::xvfbInstalled()) shared_ = new InputDesktop();
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(shared_->ok()) << shared_->error();
  }
  InputDesktop& d() { return *shared_; }

 private:
  static inline InputDesktop* shared_ = nullptr;
};

}  // namespace inputtest
