#pragma once
// The person's pointer motion summed over a short window: a slow, steady hand moves the pointer
// a count or two a frame, each below the jitter threshold, yet far within the window; the
// back-and-forth jitter of a resting hand sums to almost nothing.
#include <array>
#include <cstddef>

namespace watchpane::input {

class MoveWindow {
 public:
  static constexpr double windowSec = 0.1;

  // Adds a move at time now (seconds, never going back by more than the window) and answers the
  // distance moved over the window that ends now.
  double add(double now, double dx, double dy);

 private:
  // Moves are summed into slots of slotSec: the window keeps a fixed size whatever the rate.
  static constexpr double slotSec = 0.01;
  static constexpr size_t kSlots = 11;  // a whole window, and the slot it began in
  struct Slot {
    double startedAt = -1.0e9;
    double dx = 0;
    double dy = 0;
  };
  std::array<Slot, kSlots> slots_{};
  size_t newest_ = 0;
};

}  // namespace watchpane::input
