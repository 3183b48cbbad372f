#pragma once
// What doctor finds: a desktop the test describes.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

// What doctor finds: a desktop the test describes. display() keeps of `supported` only the names
// asked for, as the real window manager's list is read.
class FakeDiagnostics : public Diagnostics {
 public:
  DisplayFacts display(const std::vector<std::string>& ewmhNames) override;
  AccessibilityBusFacts accessibilityBus() override { return bus; }
  KernelInputFacts kernelInput() override { return kernel; }
  ScaleFacts scale() override { return scaleFacts; }
  SessionFacts session() override { return sessionFacts; }

  DisplayFacts displayFacts;
  AccessibilityBusFacts bus;
  KernelInputFacts kernel;
  ScaleFacts scaleFacts{1, "WATCHPANE_SCALE, GDK_SCALE and Xft.dpi unset"};
  SessionFacts sessionFacts;
};

}  // namespace platform::fake
