#pragma once
// One headless desktop for every test of a suite: starting it costs more than most tests do.
#include <gtest/gtest.h>

#include "tests/support/desktop_harness.h"

namespace testsupport {

template <DesktopOptions Options>
class SharedDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (DesktopHarness::xvfbInstalled()) desktop_ = new DesktopHarness(Options);
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    if (!DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
  }

  static DesktopHarness& desktop() { return *desktop_; }
  static bool started() { return desktop_ != nullptr && desktop_->ok(); }

 private:
  static inline DesktopHarness* desktop_ = nullptr;
};

}  // namespace testsupport
