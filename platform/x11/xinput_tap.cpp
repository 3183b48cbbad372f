#include "platform/x11/xinput_tap.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include "common/trace.h"

namespace platform::linux_impl {

namespace {

using K = InputKind;

bool isWheel(int button) { return button >= 4 && button <= 7; }

bool isLeftPress(InputKind kind) { return kind == InputKind::LeftDown; }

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
  // A remote desktop's own devices have no kernel device behind them: their raw events are
  // read in kernel mode too.
  const bool wanted = !kernelInEffect() || devices_->hasRemoteDevices();
  if (wanted == allSelected_) return;
  heldKeys_.clear();
  heldButtons_.clear();
  held_.reset();
  selectRaw(wanted);
}

InputOrigin XRawInput::originOf(int evtype, const XIRawEvent& raw, int button) {
  InputOrigin device = devices_->originOf(raw.sourceid);
  if (!senders_) return device;
  FakeKind kind = FakeKind::Motion;
  int detail = raw.detail;
  switch (evtype) {
    case XI_RawKeyPress: kind = FakeKind::KeyDown; break;
    case XI_RawKeyRelease: kind = FakeKind::KeyUp; break;
    case XI_RawButtonPress: kind = FakeKind::ButtonDown; break;
    case XI_RawButtonRelease: kind = FakeKind::ButtonUp; break;
    default: detail = 0; break;
  }
  const InputDevice* info = devices_->find(raw.sourceid);
  const bool xtest = info != nullptr && info->xtest;
  const auto sender = senders_->takeSender(kind, detail, raw.sourceid, xtest);
  if (evtype == XI_RawButtonPress) senders_->rememberPress(raw.sourceid, raw.time, sender ? *sender : std::nullopt, sender.has_value());
  (void)button;
  if (sender) return InputOrigin::software("an XTEST request", *sender);
  // No request behind it: the server's own device made it, whatever its "Device Node" says now.
  if (device.provenance == Provenance::Software && xtest) return device;
  return device;
}

void XRawInput::tampered(const std::string& what) {
  common::trace("input", "tampering: " + what);
  InputEvent event;
  event.kind = InputKind::DevicesTampered;
  event.origin = InputOrigin::unknown("another client changed the person's devices");
  taps_.deliver(event);
}

std::optional<InputEvent> XRawInput::translate(int evtype, const void* data) {
  const auto* raw = static_cast<const XIRawEvent*>(data);
  InputEvent event;
  // Buttons are judged as what they send: the device's button map is followed.
  const int detail = (evtype == XI_RawButtonPress || evtype == XI_RawButtonRelease)
                         ? devices_->mappedButton(raw->sourceid, raw->detail)
                         : raw->detail;
  event.origin = originOf(evtype, *raw, detail);
  const uint32_t heldId = (static_cast<uint32_t>(raw->sourceid) << 16) | (static_cast<uint32_t>(detail) & 0xFFFFu);
  const bool physical = event.origin.provenance == Provenance::Person || event.origin.provenance == Provenance::RemotePerson;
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
  const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
  std::optional<InputEvent> translated = translate(evtype, event.xcookie.data);
  if (evtype == XI_RawButtonPress && physicalLeftPress_ && translated && isLeftPress(translated->kind) &&
      translated->origin.provenance == Provenance::Person) {
    physicalLeftPress_();
  }
  // With the kernel's devices readable, X cannot add anything they do not say better, but for
  // a remote desktop's own devices, which no kernel device backs.
  if (kernelInEffect() && !(translated && translated->origin.provenance == Provenance::RemotePerson &&
                            devices_->find(raw->sourceid) != nullptr)) {
    return true;
  }
  if (translated) taps_.deliver(*translated);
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
