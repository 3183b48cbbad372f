#include "platform/x11/xinput_tap.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

namespace platform::linux_impl {

namespace {

using K = InputKind;

bool isWheel(int button) { return button >= 4 && button <= 7; }

InputKind pressType(int button) {
  if (isWheel(button)) return K::Scrolled;
  if (button == 1) return K::LeftDown;
  if (button == 3) return K::RightDown;
  return K::OtherDown;
}

InputKind releaseType(int button) {
  if (button == 1) return K::LeftUp;
  if (button == 3) return K::RightUp;
  return K::OtherUp;
}

// Screen points moved along one axis by one valuator value; screenSize in points.
double axisDelta(ValuatorAxis& axis, double value, double screenSize, double pixelsPerPoint) {
  if (!axis.absolute) return value / pixelsPerPoint;
  // An absolute device reports where it is: the move is the change since its last position,
  // scaled from the valuator's range to the screen.
  const std::optional<double> last = axis.lastValue;
  axis.lastValue = value;
  if (!last) return 0;
  return (value - *last) * screenSize / (axis.max - axis.min);
}

}  // namespace

XRawInput::XRawInput(std::shared_ptr<XConnection> x, std::shared_ptr<XInputDevices> devices)
    : x_(std::move(x)), devices_(std::move(devices)) {}

bool XRawInput::select() { return selectRaw(true); }

bool XRawInput::selectRaw(bool all) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  if (all) {
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
  }
  // The master devices only: selecting every device delivers each event twice.
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  x_->resetErrors();
  XISelectEvents(x_->display(), x_->root(), &mask, 1);
  allSelected_ = all;
  return !x_->syncFailed();
}

void XRawInput::followAuthority() {
  // While the kernel's devices decide, X's raw events are not even asked for, but for the
  // button presses the clicks are weighed against: a flood of synthetic motion then never
  // reaches this connection at all.
  const bool wanted = !kernelInEffect();
  if (wanted == allSelected_) return;
  heldKeys_.clear();
  heldButtons_.clear();
  held_.reset();
  selectRaw(wanted);
}

std::optional<InputEvent> XRawInput::translate(int evtype, const void* data) {
  const auto* raw = static_cast<const XIRawEvent*>(data);
  InputEvent event;
  event.origin = devices_->originOf(raw->sourceid);
  const int detail = raw->detail;
  const uint32_t heldId = (static_cast<uint32_t>(raw->sourceid) << 16) | (static_cast<uint32_t>(detail) & 0xFFFFu);
  const bool physical = event.origin.provenance == Provenance::Person;
  switch (evtype) {
    case XI_RawButtonPress:
      if (detail < 0 || detail > 255) return std::nullopt;
      if (!isWheel(detail)) {
        held_.set(static_cast<size_t>(detail));
        if (physical) heldButtons_.insert(heldId);
      }
      event.kind = pressType(detail);
      return event;
    case XI_RawButtonRelease:
      if (detail < 0 || detail > 255 || isWheel(detail)) return std::nullopt;
      held_.reset(static_cast<size_t>(detail));
      heldButtons_.erase(heldId);
      event.kind = releaseType(detail);
      return event;
    case XI_RawKeyPress: {
      const KeySym sym = XkbKeycodeToKeysym(x_->display(), static_cast<KeyCode>(detail), 0, 0);
      // A modifier alone changes the flags; it is no key-down.
      const bool modifier = IsModifierKey(sym);
      if (physical && !modifier) heldKeys_.insert(heldId);
      event.kind = modifier ? K::ModifiersChanged : K::KeyDown;
      return event;
    }
    case XI_RawKeyRelease:
      heldKeys_.erase(heldId);
      event.kind = K::KeyUp;
      return event;
    case XI_RawMotion:
      break;
    default:
      return std::nullopt;
  }

  InputDevice* device = devices_->find(raw->sourceid);
  bool moved = false;
  bool scrolled = false;
  const double* values = raw->valuators.values;
  for (int i = 0; i < raw->valuators.mask_len * 8; ++i) {
    if (!XIMaskIsSet(raw->valuators.mask, i)) continue;
    const double value = *values++;
    if (device == nullptr) continue;
    if (device->x && i == device->x->number) {
      event.deltaX = axisDelta(*device->x, value, DisplayWidth(x_->display(), x_->screenNumber()) / pixelsPerPoint_,
                               pixelsPerPoint_);
      moved = true;
    } else if (device->y && i == device->y->number) {
      event.deltaY = axisDelta(*device->y, value, DisplayHeight(x_->display(), x_->screenNumber()) / pixelsPerPoint_,
                               pixelsPerPoint_);
      moved = true;
    } else {
      for (int s : device->scrollValuators) scrolled = scrolled || s == i;
    }
  }
  if (scrolled && !moved) {
    event.kind = K::Scrolled;  // smooth scrolling of a touchpad or a high-resolution wheel
  } else if (held_.test(1)) {
    event.kind = K::LeftDragged;
  } else if (held_.test(3)) {
    event.kind = K::RightDragged;
  } else if (held_.any()) {
    event.kind = K::OtherDragged;
  } else {
    event.kind = K::PointerMoved;
  }
  return event;
}

bool XRawInput::handle(XEvent& event) {
  if (event.type != GenericEvent || event.xcookie.extension != x_->xiOpcode() || event.xcookie.data == nullptr) {
    return false;
  }
  const int evtype = event.xcookie.evtype;
  if (evtype != XI_RawMotion && evtype != XI_RawButtonPress && evtype != XI_RawButtonRelease &&
      evtype != XI_RawKeyPress && evtype != XI_RawKeyRelease) {
    return false;
  }
  if (evtype == XI_RawButtonPress && physicalLeftPress_) {
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    if (raw->detail == 1 && devices_->isPhysical(raw->sourceid)) physicalLeftPress_();
  }
  // With the kernel's devices readable, X cannot add anything they do not say better.
  if (kernelInEffect()) return true;
  if (auto translated = translate(evtype, event.xcookie.data)) taps_.deliver(*translated);
  return true;
}

void XRawInput::deliverKernel(const std::vector<KernelEvent>& events) { taps_.deliverKernel(events); }

bool XRawInput::holding() const {
  if (kernelInEffect()) return kernel_->holding();
  return !heldKeys_.empty() || !heldButtons_.empty();
}

void XRawInput::serveHeld(double now) {
  followAuthority();
  taps_.serveHeld(holding(), now);
}

}  // namespace platform::linux_impl
