// A stand-in for the overlay's glow when measuring a compositor: four plain, opaque X windows
// where the glow's edge windows lie (42 pixels deep at the top and bottom, 24 at the sides, as
// at scale 1), each filled with a new colour every 80 ms. What a compositor spends on it is what
// it spends on any four edge windows that change every tick, whoever draws them.
//
//   bench_plain_edges WIDTH HEIGHT [EDGES]
//
// EDGES: the letters of the edges shown (t, b, l, r; all four by default).
#include <X11/Xlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: bench_plain_edges WIDTH HEIGHT [EDGES]\n");
    return 2;
  }
  const std::string edges = argc == 4 ? argv[3] : "tblr";
  const int w = std::atoi(argv[1]);
  const int h = std::atoi(argv[2]);
  constexpr int kCorner = 42;
  constexpr int kSide = 24;
  if (w <= 2 * kCorner || h <= 2 * kCorner) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 1;
  struct Piece {
    int x, y, width, height;
  };
  const std::array<Piece, 4> pieces{{{0, 0, w, kCorner},
                                     {0, h - kCorner, w, kCorner},
                                     {0, kCorner, kSide, h - 2 * kCorner},
                                     {w - kSide, kCorner, kSide, h - 2 * kCorner}}};
  XSetWindowAttributes a{};
  a.override_redirect = True;
  std::array<Window, 4> windows{};
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (edges.find("tblr"[k]) == std::string::npos) continue;
    const Piece& p = pieces[k];
    windows[k] = XCreateWindow(d, DefaultRootWindow(d), p.x, p.y, static_cast<unsigned>(p.width),
                               static_cast<unsigned>(p.height), 0, CopyFromParent, InputOutput, nullptr,
                               CWOverrideRedirect, &a);
    XMapWindow(d, windows[k]);
  }
  GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
  for (unsigned long tick = 0;; ++tick) {
    XSetForeground(d, gc, 0x3060a0 + (tick % 24) * 0x040404);
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (windows[k] == 0) continue;
      XFillRectangle(d, windows[k], gc, 0, 0, static_cast<unsigned>(pieces[k].width),
                     static_cast<unsigned>(pieces[k].height));
    }
    XFlush(d);
    usleep(80000);
  }
}
