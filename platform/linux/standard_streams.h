#pragma once
// Standard input, output and error of a process that may have been started with them closed.

namespace platform::linux_impl {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no descriptor opened
// later (the X connection above all) takes its number and receives what is meant for the stream.
// Called first thing in main, before anything opens a descriptor.
void guardStandardDescriptors();

// While it lives, descriptor 2 leads to /dev/null: for the calls of libraries that write their
// own messages there (Xlib prints the server's refusal when it opens a display), as the
// programs promise an empty standard error. Single-threaded use only.
class StandardErrorMuted {
 public:
  StandardErrorMuted();
  ~StandardErrorMuted();
  StandardErrorMuted(const StandardErrorMuted&) = delete;
  StandardErrorMuted& operator=(const StandardErrorMuted&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace platform::linux_impl
