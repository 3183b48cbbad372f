// Posts pointer input through the compositor's virtual-pointer protocol, as an automation tool
// would: the tests' synthetic pointer.
//   wp-virtual-pointer hold [FILE]          keeps a pointer device on the seat until killed; makes
//                                           FILE once the device is there
//   wp-virtual-pointer click X Y WIDTH HEIGHT   moves to (X, Y) of a WIDTH x HEIGHT layout, left click
//   wp-virtual-pointer move X Y WIDTH HEIGHT
//   ... click X Y WIDTH HEIGHT FILE     moves, then presses once FILE exists (so that a test can
//                                      time the press against input of its own)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include "wayland/wlr-virtual-pointer-unstable-v1-client.h"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener{global, globalRemove};

uint32_t millis() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string cmd = argv[1];
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, nullptr);
  wl_display_roundtrip(display);
  if (manager == nullptr) return 1;
  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  wl_display_roundtrip(display);
  if (cmd == "hold") {
    if (argc > 2) {
      if (FILE* f = std::fopen(argv[2], "w")) std::fclose(f);
    }
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
  }
  if (argc < 6) return 2;
  const auto x = static_cast<uint32_t>(std::atoi(argv[2]));
  const auto y = static_cast<uint32_t>(std::atoi(argv[3]));
  const auto w = static_cast<uint32_t>(std::atoi(argv[4]));
  const auto h = static_cast<uint32_t>(std::atoi(argv[5]));
  zwlr_virtual_pointer_v1_motion_absolute(pointer, millis(), x, y, w, h);
  zwlr_virtual_pointer_v1_frame(pointer);
  wl_display_roundtrip(display);
  if (cmd == "click") {
    ::usleep(50000);
    if (argc > 6) {
      for (int i = 0; i < 2000 && ::access(argv[6], F_OK) != 0; ++i) ::usleep(2000);
    }
    zwlr_virtual_pointer_v1_button(pointer, millis(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    zwlr_virtual_pointer_v1_button(pointer, millis(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
  }
  wl_display_roundtrip(display);
  zwlr_virtual_pointer_v1_destroy(pointer);
  zwlr_virtual_pointer_manager_v1_destroy(manager);
  if (seat != nullptr) wl_seat_destroy(seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
