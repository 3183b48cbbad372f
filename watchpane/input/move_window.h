#pragma once
// The person's pointer motion summed over a window of time: a slow, steady hand moves the
// pointer a count or two a frame, each below the jitter threshold, yet far within the window;
// the back-and-forth jitter of a resting hand sums to almost nothing.
#include <cstddef>
#include <vector>

namespace watchpane::input {

class MoveWindow {
 public:
  // Moves are summed into slots of slotSec, so the window keeps a fixed size whatever the rate.
  MoveWindow(double windowSec, double slotSec);

  // Adds a move at time now (seconds, never going back by more than the window) and answers the
  // distance moved over the window that ends now.
  double add(double now, double dx, double dy);

 private:
  struct Slot {
    double startedAt = -1.0e9;
    double dx = 0;
    double dy = 0;
  };
  double windowSec_;
  double slotSec_;
  std::vector<Slot> slots_;  // a whole window, and the slot it began in
  size_t newest_ = 0;
};

}  // namespace watchpane::input
