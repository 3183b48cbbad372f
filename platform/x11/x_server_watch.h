#pragma once
// Whether the X server still answers, for as long as a process holds its connection. Xlib waits
// for a reply without end: a server stopped mid-run (SIGSTOP, a hung machine behind a remote
// display) would hold every program in its next round trip for good. The watch asks the server a
// question of its own, on a connection of its own, a few times a second; a server that has not
// answered within the deadline counts as lost (a local server whose CPU time still grows is busy,
// not lost, and is given more time), and the process's connection is shut down under
// Xlib, which then ends the process through its lost-connection handler with the mode's outcome.
#include <chrono>
#include <memory>
#include <string>

namespace platform::linux_impl {

// How long the server may leave a question unanswered before it counts as lost, and how often one
// is asked. A server that answers at all answers this one (the request XSync makes) at once.
inline constexpr std::chrono::milliseconds kServerSilenceDeadline{1200};
inline constexpr std::chrono::milliseconds kServerQuestionInterval{200};

class XServerWatch {
 public:
  // Watches the server of displayName; when it falls silent, shuts down the connection behind
  // descriptor (the process's own to it) for reading and writing, once. The watch holds a
  // duplicate of the descriptor, so the process may close its own at any time, the watch still
  // running (XCloseDisplay waits on the server too). Nothing when no duplicate could be made.
  static std::unique_ptr<XServerWatch> start(const std::string& displayName, int descriptor,
                                             std::chrono::milliseconds deadline = kServerSilenceDeadline,
                                             std::chrono::milliseconds interval = kServerQuestionInterval);
  // Stops watching: the connection is never shut down after this returns. The watch's threads
  // end on their own; one blocked on the silent server stays blocked, harmlessly, until the
  // process ends.
  ~XServerWatch();
  XServerWatch(const XServerWatch&) = delete;
  XServerWatch& operator=(const XServerWatch&) = delete;

  struct Shared;

 private:
  explicit XServerWatch(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform::linux_impl
