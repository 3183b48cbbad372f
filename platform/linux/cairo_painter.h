#pragma once
// Rasterises a recorded draw list with Cairo (paths) and Pango (text).
#include <cairo.h>

#include "platform/linux/draw_list.h"

namespace platform::linux_impl {

// Draws the list into cr, whose pixel (0, 0) is the panel's pixel (left, top) counted from the
// panel's top-left corner, at scale pixels per point; panelHeight (points) turns the list's
// bottom-left coordinates around.
void paintDrawList(cairo_t* cr, const DrawList& list, double panelHeight, double left, double top, double scale);

// Lets go of the font and text caches that Pango and Cairo keep for the process; called when the
// last drawing is done, so that leak checkers see only what the program itself holds.
void releaseDrawingCaches();

}  // namespace platform::linux_impl
