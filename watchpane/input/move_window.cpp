#include "watchpane/input/move_window.h"

#include <cmath>

namespace watchpane::input {

double MoveWindow::add(double now, double dx, double dy) {
  Slot* slot = &slots_[newest_];
  if (!(now - slot->startedAt < slotSec && now >= slot->startedAt)) {
    newest_ = (newest_ + 1) % kSlots;
    slot = &slots_[newest_];
    *slot = Slot{now, 0, 0};
  }
  slot->dx += dx;
  slot->dy += dy;
  double x = 0;
  double y = 0;
  for (const Slot& s : slots_) {
    // The slot that began just before the window still counts: it ends within it.
    if (now - s.startedAt <= windowSec + slotSec && now >= s.startedAt) {
      x += s.dx;
      y += s.dy;
    }
  }
  return std::hypot(x, y);
}

}  // namespace watchpane::input
