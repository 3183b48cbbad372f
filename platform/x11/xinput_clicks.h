#pragma once
// Clicks on the panels: XInput2 button presses selected on every panel window, so a click
// carries its source device like the tap's events; left-button presses become application
// events for the run loop's pump. A click counts only when the person aimed it:
// - the pointer got where it is by a hand: nothing but a device's own motion moved it over a
//   panel in the aimSec before the press. X moves the pointer itself for a warp (the motion's
//   source is the master device, with no raw motion behind it); XTEST and software devices are
//   no hand.
// - where the kernel's devices can be read, a physical device's left press (or tap) read within
//   clickBackingSec of it backs it, one press one click; X's raw presses of physical devices in
//   that window may not outnumber the kernel's (XTEST aimed at a real device is one raw press
//   more than the kernel read), panel presses may not outnumber the kernel presses they compete
//   for, and every hand motion over the panel in the aimSec before had kernel motion behind
//   it. A press waits for its window to pass; a touch's landing waits for its lift.
#include <deque>
#include <functional>
#include <memory>

#include "platform/evdev/kernel_input.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/xinput_devices.h"
#include "platform/x11/xtest_senders.h"

namespace platform::linux_impl {

class XPanelClicks {
 public:
  // now: the absolute time presses and motions are stamped with as they are read.
  XPanelClicks(std::shared_ptr<XConnection> x, std::shared_ptr<XInputDevices> devices, std::function<double()> now);

  // Selects the button presses and motions on a panel window (announced by the application,
  // or seen created on the root window).
  void watch(Window window);
  // Offered every X event; consumes the presses and motions on panel windows.
  bool handle(XEvent& event);

  // RECORD's view of who sent each press.
  void useSenders(std::shared_ptr<XTestSenders> senders) { senders_ = std::move(senders); }
  // Clicks are backed by the kernel's presses.
  void useKernel(std::shared_ptr<KernelInputDevices> kernel) { kernel_ = std::move(kernel); }
  // A raw left press of a physical X device was read now.
  void physicalLeftPress();
  // Hands on the waiting presses whose verdict is known by now.
  void resolve();
  double secondsUntilDue() const;

  static constexpr double clickBackingSec = KernelInputDevices::clickBackingSec;
  static constexpr double aimSec = 0.3;

 private:
  struct Waiting {
    AppEvent click;
    double readAt = 0;
  };
  bool kernelInEffect() const { return kernel_ && kernel_->active(); }
  void moved(int deviceId, int sourceId);
  // Whether nothing but a hand moved the pointer over a panel in the aimSec before t.
  bool aimedByHand(double t) const;
  // Kernel mode: the verdict on a press read at t, its window over.
  bool backedByKernel(double t);
  void forget(double now);

  std::shared_ptr<XConnection> x_;
  std::shared_ptr<XInputDevices> devices_;
  std::function<double()> now_;
  std::shared_ptr<KernelInputDevices> kernel_;
  std::shared_ptr<XTestSenders> senders_;
  std::deque<Waiting> waiting_;
  // Read times, newest last, kept for a second: raw left presses of physical X devices, the
  // panel presses from them, and their motions over a panel.
  std::deque<double> rawPresses_;
  std::deque<double> panelPresses_;
  std::deque<double> handMoves_;
  // The latest warp or synthetic motion over a panel.
  double foreignMoveAt_ = -1.0e9;
};

}  // namespace platform::linux_impl
