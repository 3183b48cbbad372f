#include "platform/linux/desktop_diagnostics.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include <X11/extensions/XTest.h>

#include "platform/linux/atspi_bus.h"
#include "platform/linux/display_scale.h"
#include "platform/linux/ewmh_windows.h"
#include "platform/linux/x11_screens.h"

namespace platform::linux_impl {

namespace {

// A value the person set, shown back: short, and without control characters.
std::string printable(const std::string& value) {
  std::string out;
  for (char c : value.substr(0, 24)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return value.size() > 24 ? out + "..." : out;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class LinuxDiagnostics : public Diagnostics {
 public:
  explicit LinuxDiagnostics(std::shared_ptr<XConnection> x) : x_(std::move(x)) {}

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
    return facts;
  }

  AccessibilityBusFacts accessibilityBus() override {
    AtspiBus::Location where = AtspiBus::locate(x_.get());
    return {where.source, AtspiBus::registryAnswers(where.address)};
  }

  KernelInputFacts kernelInput() override {
    // Only whether they could be read: nothing is opened, so no device is disturbed.
    std::string root = environmentValue("WATCHPANE_INPUT_ROOT");
    if (root.empty()) root = "/";
    KernelInputFacts facts;
    facts.folder = (std::filesystem::path(root) / "dev/input").lexically_normal().string();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(facts.folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename().string().rfind("event", 0) != 0) continue;
      ++facts.devices;
      if (::access(it->path().c_str(), R_OK) == 0) ++facts.readable;
    }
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
      if (value->has_value()) given.push_back(std::string(name) + "=" + printable(**value));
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
