#include "platform/linux/linux_platform.h"

#include "platform/linux/code_signing.h"
#include "platform/linux/empty_desktop.h"
#include "platform/linux/linux_system.h"

namespace platform::linux_impl {

namespace {

class Desktop : public LinuxPlatform {
 public:
  Desktop()
      : application_(clock_, processes_),
        platform_{application_, input_, accessibility_, workspace_, codeSigning_, files_, clock_, processes_, output_} {}
  Platform& platform() override { return platform_; }
  void flushOutput() override { output_.flush(); }

 private:
  LinuxFiles files_;
  LinuxClock clock_;
  LinuxProcesses processes_;
  LinuxOutput output_;
  UnsignedCodeSigning codeSigning_;
  EmptyApplication application_;
  EmptyInput input_;
  EmptyAccessibility accessibility_;
  EmptyWorkspace workspace_;
  Platform platform_;
};

}  // namespace

std::unique_ptr<LinuxPlatform> LinuxPlatform::create() { return std::make_unique<Desktop>(); }

}  // namespace platform::linux_impl
