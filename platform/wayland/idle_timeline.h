#pragma once
// What a compositor's idle notifications tell about the time of the last input. The
// compositor says "idle" once no input came for the notification's timeout and "resumed" at the
// first input after that; input of any source counts, synthetic included.
namespace platform::wayland_impl {

class IdleTimeline {
 public:
  explicit IdleTimeline(double timeoutSec) : timeout_(timeoutSec) {}

  // Times are the caller's clock, in seconds.
  void idled(double at);
  void resumed(double at);

  // Seconds since the last input: 0 while input goes on (no idle notice since it resumed), and
  // `unknown` before any input was seen since the notification was made.
  double secondsSinceInput(double now, double unknown) const;

 private:
  double timeout_;
  bool active_ = false;
  bool seen_ = false;
  double lastInput_ = 0;
};

}  // namespace platform::wayland_impl
