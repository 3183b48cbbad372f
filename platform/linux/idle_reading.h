#pragma once
// The desktop's idle time is one figure for every kind of input, and each reading of it is a
// request to another process (the X server, the compositor, the session's idle monitor). The
// monitor asks once per event type in the same moment: one reading answers them all.
namespace platform::linux_impl {

class IdleReading {
 public:
  // The idle seconds at now: a reading taken within freshSec before now, aged since, else a new
  // one from read().
  template <class Read>
  double seconds(double now, Read read) {
    if (valid_ && now >= takenAt_ && now - takenAt_ < freshSec) return value_ + (now - takenAt_);
    value_ = read();
    takenAt_ = now;
    valid_ = true;
    return value_;
  }
  static constexpr double freshSec = 0.005;

 private:
  bool valid_ = false;
  double takenAt_ = 0;
  double value_ = 0;
};

}  // namespace platform::linux_impl
