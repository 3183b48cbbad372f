#include "watchpane/input/move_window.h"

#include <cmath>

namespace watchpane::input {

MoveWindow::MoveWindow(double windowSec, double slotSec)
    : windowSec_(windowSec), slotSec_(slotSec), slots_(static_cast<size_t>(windowSec / slotSec + 0.5) + 1) {}

double MoveWindow::add(double now, double dx, double dy) {
  Slot* slot = &slots_[newest_];
  if (!(now - slot->startedAt < slotSec_ && now >= slot->startedAt)) {
    newest_ = (newest_ + 1) % slots_.size();
    slot = &slots_[newest_];
    *slot = Slot{now, 0, 0};
  }
  slot->dx += dx;
  slot->dy += dy;
  double x = 0;
  double y = 0;
  for (const Slot& s : slots_) {
    // The slot that began just before the window still counts: it ends within it.
    if (now - s.startedAt <= windowSec_ + slotSec_ && now >= s.startedAt) {
      x += s.dx;
      y += s.dy;
    }
  }
  return std::hypot(x, y);
}

}  // namespace watchpane::input
