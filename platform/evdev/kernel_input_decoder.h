#pragma once
// One kernel input device's records (struct input_event) turned into the desktop's input
// events: keys with their repeats, buttons, relative and absolute motion in points, the wheel.
// The kernel groups records into frames ended by SYN_REPORT; a frame comes out whole, and a
// frame cut by SYN_DROPPED is thrown away, as the kernel's documentation asks.
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include <linux/input.h>

#include "platform/events.h"

namespace platform::linux_impl {

// A decoded event.
struct KernelEvent {
  std::optional<InputKind> kind;    // none: no input event of its own (a touch seen only for clicks)
  bool software = false;            // from a device software made (uinput), no person's hand
  double readAt = 0;                // absolute time the record was read, not the record's own stamp
  double deltaX = 0;                // points
  double deltaY = 0;
  bool leftPress = false;           // a left-button press or a tap: what stands behind a click
  double tapLandedAt = 0;           // a tap (at its lift): when its finger landed; 0 for a button
};

class KernelInputDecoder {
 public:
  explicit KernelInputDecoder(bool softwareDevice) : software_(softwareDevice) {}

  // Absolute axes are scaled from their range to the screen (in points); without a known
  // range one unit is one point.
  void setAbsoluteRange(int axis, int32_t minimum, int32_t maximum);
  void setScreenSize(double width, double height) {
    screenWidth_ = width;
    screenHeight_ = height;
  }
  // A relative count moves the pointer one pixel; a point is this many pixels.
  void setPixelsPerPoint(double scale) { pixelsPerPoint_ = scale >= 1 ? scale : 1; }
  // Absolute motion of this device is not a person's (an accelerometer follows the tilt).
  void ignoreAbsoluteMotion() { ignoreAbsolute_ = true; }

  // A touch backs a click only as a tap: lifted within tapSec of landing, having moved less
  // than tapTravelPoints. A swipe that only moves the pointer backs none.
  static constexpr double tapSec = 0.25;
  static constexpr double tapTravelPoints = 16;
  // When the finger now down landed, while it may still become a tap.
  std::optional<double> tapLandedAt() const { return touching_ ? std::optional<double>(landedAt_) : std::nullopt; }

  // One record, read at readAt; the events of a finished frame are appended to out.
  void feed(const input_event& record, double readAt, std::vector<KernelEvent>& out);

  // After records were lost: the keys and buttons down now, when the device can say (else
  // nothing is taken as held).
  void resync(const std::optional<std::bitset<KEY_CNT>>& keysDown);
  // Set after SYN_DROPPED once its frame has ended; the owner then asks the device for its
  // key state and calls resync.
  bool needsResync() const { return needsResync_; }

  // A key (not a modifier alone) or a button is held down.
  bool holding() const;
  bool softwareDevice() const { return software_; }

 private:
  void flush(double readAt, std::vector<KernelEvent>& out);
  InputKind motionType() const;

  struct Range {
    int32_t min = 0;
    int32_t max = 0;
  };
  struct Axis {
    std::optional<Range> range;
    std::optional<int32_t> last;
    std::optional<int32_t> pending;
  };

  bool software_;
  double screenWidth_ = 0;
  double screenHeight_ = 0;
  double pixelsPerPoint_ = 1;
  bool ignoreAbsolute_ = false;
  bool dropping_ = false;
  bool needsResync_ = false;
  Axis absX_;
  Axis absY_;
  // The frame being read.
  std::vector<KernelEvent> frame_;
  double relX_ = 0;
  double relY_ = 0;
  bool scrolled_ = false;
  bool touchLanding_ = false;  // this frame: BTN_TOUCH went down / up
  bool touchLifting_ = false;
  // The touch in progress: when it landed and how far it moved since.
  bool touching_ = false;
  double landedAt_ = 0;
  double travel_ = 0;
  // What is held: keys that are not modifiers, and buttons.
  std::bitset<KEY_CNT> held_;
};

// Whether a key code is a modifier alone (Shift, Control, Alt, Meta, the locks, AltGr).
bool isModifierKeyCode(unsigned code);

}  // namespace platform::linux_impl
