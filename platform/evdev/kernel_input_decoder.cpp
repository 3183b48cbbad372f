#include "platform/evdev/kernel_input_decoder.h"

#include <cmath>

#include "platform/events.h"

namespace platform::linux_impl {

using K = InputKind;

bool isModifierKeyCode(unsigned code) {
  switch (code) {
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
    case KEY_LEFTALT:
    case KEY_RIGHTALT:
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA:
    case KEY_CAPSLOCK:
    case KEY_NUMLOCK:
    case KEY_SCROLLLOCK:
    case KEY_FN:
      return true;
    default:
      return false;
  }
}

namespace {

bool isMouseButton(unsigned code) { return code >= BTN_MOUSE && code < BTN_JOYSTICK; }

// Tool and proximity codes of touchpads and tablets say what touches, not that anything was
// pressed.
bool isToolCode(unsigned code) { return code >= BTN_TOOL_PEN && code <= BTN_TOOL_QUADTAP && code != BTN_TOUCH && code != BTN_STYLUS && code != BTN_STYLUS2; }

InputKind buttonType(unsigned code, bool down) {
  if (code == BTN_LEFT) return down ? K::LeftDown : K::LeftUp;
  if (code == BTN_RIGHT) return down ? K::RightDown : K::RightUp;
  return down ? K::OtherDown : K::OtherUp;
}

}  // namespace

void KernelInputDecoder::setAbsoluteRange(int axis, int32_t minimum, int32_t maximum) {
  if (maximum <= minimum) return;
  if (axis == ABS_X) absX_.range = Range{minimum, maximum};
  if (axis == ABS_Y) absY_.range = Range{minimum, maximum};
}

bool KernelInputDecoder::holding() const { return held_.any(); }

InputKind KernelInputDecoder::motionType() const {
  if (held_.test(BTN_LEFT)) return K::LeftDragged;
  if (held_.test(BTN_RIGHT)) return K::RightDragged;
  for (unsigned b = BTN_MOUSE; b < BTN_JOYSTICK; ++b) {
    if (held_.test(b)) return K::OtherDragged;
  }
  return K::PointerMoved;
}

void KernelInputDecoder::feed(const input_event& record, double readAt, std::vector<KernelEvent>& out) {
  if (record.type == EV_SYN) {
    if (record.code == SYN_DROPPED) {
      // Records were lost: this frame and everything up to the next SYN_REPORT are incomplete.
      dropping_ = true;
      frame_.clear();
      relX_ = relY_ = 0;
      scrolled_ = touchLanding_ = touchLifting_ = touching_ = false;
      absX_.pending.reset();
      absY_.pending.reset();
    } else if (record.code == SYN_REPORT) {
      if (dropping_) {
        dropping_ = false;
        needsResync_ = true;
      } else {
        flush(readAt, out);
      }
    }
    return;
  }
  if (dropping_) return;

  KernelEvent event;
  event.software = software_;
  event.readAt = readAt;
  switch (record.type) {
    case EV_KEY: {
      const unsigned code = record.code;
      if (code >= KEY_CNT || isToolCode(code)) return;
      const int value = record.value;
      if (code == BTN_TOUCH) {
        // A touch is no click of its own, but a tap on a touchpad or screen becomes one on the
        // desktop: decided when the frame ends, with the frame's motion. Resting on a pad is no
        // hold.
        if (value == 1) touchLanding_ = true;
        if (value == 0) touchLifting_ = true;
        return;
      }
      if (isMouseButton(code) || code == BTN_STYLUS || code == BTN_STYLUS2) {
        if (value == 2) return;
        held_.set(code, value == 1);
        event.kind = buttonType(code, value == 1);
        event.leftPress = code == BTN_LEFT && value == 1;
        frame_.push_back(event);
        return;
      }
      // Keys: a press and each of the kernel's repeats is a key-down.
      const bool modifier = isModifierKeyCode(code);
      if (value == 0) {
        held_.reset(code);
        event.kind = K::KeyUp;
      } else {
        if (!modifier) held_.set(code);
        event.kind = modifier ? K::ModifiersChanged : K::KeyDown;
      }
      frame_.push_back(event);
      return;
    }
    case EV_REL:
      if (record.code == REL_X) relX_ += record.value;
      if (record.code == REL_Y) relY_ += record.value;
      if (record.code == REL_WHEEL || record.code == REL_HWHEEL || record.code == REL_WHEEL_HI_RES ||
          record.code == REL_HWHEEL_HI_RES) {
        scrolled_ = scrolled_ || record.value != 0;
      }
      return;
    case EV_ABS:
      if (ignoreAbsolute_) return;
      if (record.code == ABS_X) absX_.pending = record.value;
      if (record.code == ABS_Y) absY_.pending = record.value;
      return;
    default:
      return;  // misc, LEDs, sound, switches: no input of a person's hand
  }
}

void KernelInputDecoder::flush(double readAt, std::vector<KernelEvent>& out) {
  // A finger that lands again starts from where it lands: no jump from where it left.
  if (touchLanding_) {
    absX_.last.reset();
    absY_.last.reset();
    touching_ = true;
    landedAt_ = readAt;
    travel_ = 0;
  }
  auto absDelta = [](Axis& axis, double screen) {
    if (!axis.pending) return 0.0;
    const int32_t value = *axis.pending;
    axis.pending.reset();
    const std::optional<int32_t> last = axis.last;
    axis.last = value;
    if (!last) return 0.0;
    const double change = static_cast<double>(value) - static_cast<double>(*last);
    if (!axis.range || screen <= 0) return change;
    return change * screen / (static_cast<double>(axis.range->max) - static_cast<double>(axis.range->min));
  };
  const double ax = absDelta(absX_, screenWidth_);
  const double ay = absDelta(absY_, screenHeight_);

  for (KernelEvent& e : frame_) {
    e.readAt = readAt;
    out.push_back(e);
  }
  frame_.clear();
  const double dx = relX_ / pixelsPerPoint_ + ax;
  const double dy = relY_ / pixelsPerPoint_ + ay;
  if (touching_) travel_ += std::hypot(dx, dy);
  if (touchLifting_ && touching_) {
    touching_ = false;
    if (readAt - landedAt_ <= tapSec && travel_ < tapTravelPoints) {
      // A tap: it stands behind one click like a left press, at its lift.
      KernelEvent tap;
      tap.software = software_;
      tap.readAt = readAt;
      tap.leftPress = true;
      tap.tapLandedAt = landedAt_;
      out.push_back(tap);
    }
  }
  if (dx != 0 || dy != 0) {
    KernelEvent motion;
    motion.kind = motionType();
    motion.software = software_;
    motion.readAt = readAt;
    motion.deltaX = dx;
    motion.deltaY = dy;
    out.push_back(motion);
  } else if (scrolled_) {
    KernelEvent scroll;
    scroll.kind = K::Scrolled;
    scroll.software = software_;
    scroll.readAt = readAt;
    out.push_back(scroll);
  }
  relX_ = relY_ = 0;
  scrolled_ = touchLanding_ = touchLifting_ = false;
}

void KernelInputDecoder::resync(const std::optional<std::bitset<KEY_CNT>>& keysDown) {
  needsResync_ = false;
  held_.reset();
  touching_ = false;  // a touch cut by the loss is no tap
  if (keysDown) {
    for (unsigned code = 0; code < KEY_CNT; ++code) {
      if (keysDown->test(code) && !isModifierKeyCode(code) && !isToolCode(code) && code != BTN_TOUCH) held_.set(code);
    }
  }
  // Positions are unknown after a loss: the next sample is a new start.
  absX_.last.reset();
  absY_.last.reset();
}

}  // namespace platform::linux_impl
