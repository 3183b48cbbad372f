#pragma once
// Input events as the desktop describes them: the tap's view of an event (with its provenance
// fields) and the application-level mouse event handed to views.
#include <cstdint>
#include <optional>

#include "platform/geometry.h"

namespace platform {

// Event type numbers of the desktop's event services.
namespace eventtype {
inline constexpr uint32_t LeftMouseDown = 1;
inline constexpr uint32_t LeftMouseUp = 2;
inline constexpr uint32_t RightMouseDown = 3;
inline constexpr uint32_t RightMouseUp = 4;
inline constexpr uint32_t MouseMoved = 5;
inline constexpr uint32_t LeftMouseDragged = 6;
inline constexpr uint32_t RightMouseDragged = 7;
inline constexpr uint32_t KeyDown = 10;
inline constexpr uint32_t KeyUp = 11;
inline constexpr uint32_t FlagsChanged = 12;
inline constexpr uint32_t ScrollWheel = 22;
inline constexpr uint32_t OtherMouseDown = 25;
inline constexpr uint32_t OtherMouseUp = 26;
inline constexpr uint32_t OtherMouseDragged = 27;
inline constexpr uint32_t TapDisabledByTimeout = 0xFFFFFFFEu;
inline constexpr uint32_t TapDisabledByUserInput = 0xFFFFFFFFu;
}  // namespace eventtype

// A low-level input event (the tap's event object) with the fields the programs read.
struct InputEvent {
  uint32_t type = 0;
  int64_t sourceUnixProcessId = 0;  // 0: from the hardware
  int64_t sourceUserData = 0;       // set by the poster; 0 when none
  double deltaX = 0;                // pointer deltas in points
  double deltaY = 0;
  Point location;                   // screen location
};

// An application-level event as the run loop hands it over.
struct AppEvent {
  enum class Kind { LeftMouseDown, Other };
  Kind kind = Kind::Other;
  const void* windowId = nullptr;      // the panel it is addressed to (Panel::windowId)
  Point locationInWindow;              // origin at the panel's bottom left
  std::optional<InputEvent> cgEvent;   // the system event behind it, when there is one
};

// The mouse event a view's mouseDown receives.
struct MouseEvent {
  Point locationInWindow;
  std::optional<InputEvent> cgEvent;
};

}  // namespace platform
