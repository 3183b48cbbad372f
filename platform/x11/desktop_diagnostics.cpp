#include "platform/x11/desktop_diagnostics.h"
#include "platform/x11/x11_stacking.h"

#include <filesystem>
#include <fstream>

#include <X11/extensions/XInput2.h>

#include "platform/linux/remote_relays.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include <X11/extensions/XTest.h>

#include "common/text.h"
#include "platform/atspi/atspi_bus.h"
#include "platform/x11/x11_desktop_windows.h"
#include "platform/linux/display_scale.h"
#include "platform/x11/ewmh_windows.h"
#include "platform/evdev/kernel_device_class.h"
#include "platform/evdev/kernel_input.h"
#include "platform/x11/x11_screens.h"

namespace platform::linux_impl {

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class LinuxDiagnostics : public Diagnostics {
 public:
  explicit LinuxDiagnostics(std::shared_ptr<XConnection> x) : x_(std::move(x)) {}

  // The relays that run now, and whether each would count (judged against this moment: the
  // controller starts later).
  RemoteDesktopFacts remoteDesktop() override {
    RemoteDesktopFacts facts;
    if (!x_) return facts;
    Display* d = x_->display();
    int opcode = 0;
    int event = 0;
    int error = 0;
    facts.record = XQueryExtension(d, "RECORD", &opcode, &event, &error) != 0;
    if (XQueryExtension(d, "VNC-EXTENSION", &opcode, &event, &error) != 0) facts.remoteServer = "Xvnc";
    if (facts.remoteServer.empty() && x_->hasXInput22()) {
      int count = 0;
      XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &count);
      for (int i = 0; info != nullptr && i < count; ++i) {
        if (info[i].name != nullptr && std::string(info[i].name) == "xrdpMouse") facts.remoteServer = "xrdp";
      }
      if (info != nullptr) XIFreeDeviceInfo(info);
    }
    facts.relayClients = runningRelays();
    return facts;
  }

  static std::vector<RemoteDesktopFacts::RelayClient> runningRelays() {
    std::vector<RemoteDesktopFacts::RelayClient> found;
    LinuxRemoteRelays relays;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "comm");
      std::string comm;
      std::getline(in, comm);
      if (comm != "x11vnc" && comm != "x0vncserver" && comm != "X0tigervnc") continue;
      const int64_t pid = std::stoll(name);
      std::ifstream status(entry.path() / "status");
      std::string line;
      bool otherUser = false;
      while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) == 0) otherUser = std::strtoll(line.c_str() + 4, nullptr, 10) != ::getuid();
      }
      found.push_back({comm, pid, relays.relayFor(pid).has_value(), otherUser});
    }
    return found;
  }

  DisplayFacts display(const std::vector<std::string>& ewmhNames) override {
    DisplayFacts facts;
    facts.name = environmentValue("DISPLAY");
    if (!x_) return facts;
    facts.reachable = true;
    Display* d = x_->display();
    facts.xinput22 = x_->hasXInput22();
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    facts.xtest = XTestQueryExtension(d, &event, &error, &major, &minor) != 0;

    EwmhWindows ewmh(x_);
    if (auto check = ewmh.supportingWmCheck()) {
      facts.windowManager = true;
      facts.windowManagerName = ewmh.textProperty(*check, "_NET_WM_NAME").value_or("");
      const std::vector<Atom> supported = ewmh.supported();
      for (const auto& name : ewmhNames) {
        if (std::find(supported.begin(), supported.end(), x_->atom(name.c_str())) != supported.end()) {
          facts.supported.push_back(name);
        }
      }
    }
    const std::string selection = "_NET_WM_CM_S" + std::to_string(x_->screenNumber());
    facts.compositor = XGetSelectionOwner(d, x_->atom(selection.c_str())) != None;
    // As long as start-up gives a window manager before it looks again.
    facts.overlayStaysOnTop = overlayStaysOnTop(x_, 0.2);
    return facts;
  }

  AccessibilityBusFacts accessibilityBus() override {
    AtspiBus::Location where = AtspiBus::locate([this]() -> std::string {
      return x_ ? rootWindowBusAddress(*x_) : std::string();
    });
    const AtspiBus::Probe probe = AtspiBus::probe(where.address);
    return {where.source, probe.busAnswers, probe.registryAnswers, AtspiBus::statusSwitch(), AtspiBus::sessionBus()};
  }

  KernelInputFacts kernelInput() override {
    // The devices as the overlay's reader opens them (read only, never grabbed), closed again
    // when it goes at the end of this look.
    const std::filesystem::path root = inputRoot();
    KernelInputFacts facts;
    facts.folder = (root / "dev/input").lexically_normal().string();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(facts.folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (isEventDeviceName(it->path().filename().string())) ++facts.devices;
    }
    const KernelInputDevices reader(root, [] { return 0.0; });
    for (const auto& [name, kind] : reader.openDevices()) {
      ++facts.readable;
      if (kind == KernelDeviceClass::Physical) ++facts.physical;
      if (kind == KernelDeviceClass::Virtual) ++facts.software;
    }
    facts.authority = reader.active();
    if (const passwd* me = ::getpwuid(::geteuid()); me != nullptr && me->pw_name != nullptr) facts.user = me->pw_name;
    return facts;
  }

  ScaleFacts scale() override {
    // The same inputs and rule as the screens the overlay draws on.
    std::optional<std::string> xftDpi;
    if (x_) xftDpi = xftDpiResource(XResourceManagerString(x_->display()));
    const ScaleInputs inputs = scaleInputsFromEnvironment(std::move(xftDpi));
    std::vector<std::string> given;
    for (const auto& [name, value] : {std::pair{"WATCHPANE_SCALE", &inputs.watchpaneScale},
                                      std::pair{"GDK_SCALE", &inputs.gdkScale}, std::pair{"Xft.dpi", &inputs.xftDpi}}) {
      if (value->has_value()) given.push_back(std::string(name) + "=" + common::shownBack(**value, 24));
    }
    std::string described;
    for (const auto& item : given) described += (described.empty() ? "" : ", ") + item;
    if (described.empty()) described = "WATCHPANE_SCALE, GDK_SCALE and Xft.dpi unset";
    return {displayScale(inputs), described};
  }

 private:
  std::shared_ptr<XConnection> x_;
};

}  // namespace

std::unique_ptr<Diagnostics> makeLinuxDiagnostics(std::shared_ptr<XConnection> x) {
  return std::make_unique<LinuxDiagnostics>(std::move(x));
}

}  // namespace platform::linux_impl
