#pragma once
// The real desktop: a Linux X11 session with AT-SPI accessibility.
#include <memory>

#include "platform/platform.h"

namespace platform::linux_impl {

class LinuxPlatform {
 public:
  static std::unique_ptr<LinuxPlatform> create();
  virtual ~LinuxPlatform() = default;
  virtual Platform& platform() = 0;
  // Flushes the buffered standard output; called by main before it returns.
  virtual void flushOutput() = 0;
};

}  // namespace platform::linux_impl
