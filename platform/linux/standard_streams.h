#pragma once
// Standard input, output and error of a process that may have been started with them closed, or
// with a reader on its output that is slow, stuck or gone.
#include <string>
#include <string_view>

namespace platform::linux_impl {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no descriptor opened
// later (the X connection above all) takes its number and receives what is meant for the stream.
// Called first thing in main, before anything opens a descriptor.
void guardStandardDescriptors();

// A write to a reader that has gone fails with EPIPE instead of ending the process.
void ignoreBrokenPipes();

// Lines written to a descriptor without ever waiting on its reader. What the reader cannot take
// now stays queued, in order, for the next write or writePending; a reader that is gone (or any
// other failure) drops everything, now and later. The descriptor itself is never switched to
// non-blocking: it is shared with whoever else holds it (a terminal with its shell). A pipe,
// FIFO or terminal is written through a description of its own, a socket with MSG_DONTWAIT.
class NonBlockingLines {
 public:
  explicit NonBlockingLines(int fd) : fd_(fd) {}
  ~NonBlockingLines();
  NonBlockingLines(const NonBlockingLines&) = delete;
  NonBlockingLines& operator=(const NonBlockingLines&) = delete;

  void write(std::string_view bytes);
  void writePending();
  // Bytes still waiting for the reader.
  size_t pendingBytes() const { return queue_.size(); }

 private:
  enum class Way { Unknown, Own, Socket, Polled, Direct, Gone };
  void chooseWay();
  // Like write(2): the count written, or -1 with errno (EAGAIN when the reader is full).
  long writeSome(const char* data, size_t size);

  int fd_;
  int own_ = -1;
  Way way_ = Way::Unknown;
  std::string queue_;
};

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
