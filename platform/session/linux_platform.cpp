#include "platform/session/linux_platform.h"


#include "platform/atspi/atspi_accessibility.h"
#include "platform/x11/desktop_diagnostics.h"
#include "platform/x11/desktop_services.h"
#include "platform/linux/empty_desktop.h"
#include "platform/linux/linux_system.h"
#include "platform/linux/remote_relays.h"
#include "platform/x11/x11_desktop_windows.h"
#include "platform/wayland/foreign_toplevels.h"
#include "platform/wayland/frame_windows.h"
#include "platform/wayland/gnome_shell_desktop.h"
#include "platform/wayland/session_clicks.h"
#include "platform/wayland/toplevel_windows.h"
#include "platform/wayland/session_diagnostics.h"
#include "platform/wayland/wayland_desktop.h"

namespace platform::linux_impl {

namespace {

class Desktop : public LinuxPlatform {
 public:
  Desktop()
      : x_(XConnection::open()), wl_(wayland_impl::WaylandConnection::open()), diagnostics_(makeLinuxDiagnostics(x_)) {
    if (x_) {
      application_ = makeX11Application(x_, clock_, processes_);
      input_ = makeX11Input(x_, clock_);
      workspace_ = makeEwmhWorkspace(x_);
      accessibility_ = makeAtspiAccessibility(makeX11DesktopWindows(x_));
    } else {
      // No display: a desktop with nothing on it.
      application_ = std::make_unique<EmptyApplication>(clock_, processes_);
      input_ = std::make_unique<EmptyInput>();
      workspace_ = std::make_unique<EmptyWorkspace>();
      accessibility_ = std::make_unique<EmptyAccessibility>();
    }
    if (wl_) {
      // A Wayland session: X (the compatibility server) sees only its own clients' windows
      // and input. The person's input comes from the session; the panels are layer surfaces
      // where the compositor has the layer shell, else X windows, which it stacks above all.
      xInput_ = std::move(input_);
      auto session = wayland_impl::makeWaylandInput(wl_, clock_, x_ ? xInput_.get() : nullptr);
      if (auto app = wayland_impl::makeWaylandApplication(wl_, clock_, session->clickSource())) {
        application_ = std::move(app);
      } else if (x_) {
        application_ = wayland_impl::vouchClicksBySession(std::move(application_), session->clickSource());
        // The X run loop waits for the session's input too: the kernel's devices and the
        // compositor's idle signal are served through the Wayland connection.
        x_->addWaitSource({[wl = wl_](std::vector<int>& out) { wl->waitDescriptors(out); },
                           [wl = wl_] { wl->dispatch(0); }, [wl = wl_] { return wl->secondsUntilDue(); }});
      }
      // What doctor says of the session asks the input side only when doctor runs.
      diagnostics_ = wayland_impl::withSession(std::move(diagnostics_), [this, in = session.get()] {
        SessionFacts facts = wayland_impl::waylandSessionFacts(wl_, in->signalInEffect());
        const char* windows = wayland_impl::ForeignToplevels::offered(*wl_);
        facts.windowList = windows != nullptr ? windows : "";
        if (managedBySession()) {
          facts.windowSource = "foreign toplevel";
        } else {
          facts.shellExtension = wayland_impl::shellExtensionFact();
          if (facts.shellExtension == "active") {
            facts.windowSource = "GNOME Shell extension";
          } else {
            facts.windowSource = "accessibility";
            facts.windowActivation = wayland_impl::frameActivationMeans(wl_.get());
          }
        }
        return facts;
      });
      input_ = std::move(session);
      takeWindowsFromSession();
    } else {
      diagnostics_ = wayland_impl::withSession(std::move(diagnostics_), [in = x_ ? input_.get() : nullptr] {
        SessionFacts facts = wayland_impl::x11SessionFacts();
        if (in != nullptr && !in->seesPersonInput()) facts.inputSignal = "none";
        return facts;
      });
    }
    platform_ = std::make_unique<Platform>(Platform{*application_, *input_, *accessibility_, *workspace_,
                                                    remoteRelays_, files_, clock_, processes_, output_,
                                                    *diagnostics_});
  }
  ~Desktop() override {
    // Services go before the connection they stand on.
    platform_.reset();
    accessibility_.reset();
    workspace_.reset();
    input_.reset();
    xInput_.reset();
    application_.reset();
  }
  Platform& platform() override { return *platform_; }

  // Whether the compositor lists the windows with the active one and activates them.
  bool managedBySession() const {
    const char* windows = wayland_impl::ForeignToplevels::offered(*wl_);
    return windows != nullptr && std::string(windows) == "wlr-foreign-toplevel-management";
  }

  // In a Wayland session the compositor lists the windows where it lets an ordinary client see
  // them; elsewhere (GNOME, KDE Plasma, weston) the accessibility tree tells the windows of X
  // and Wayland clients alike, while the compatibility X server (where there is one) sees only
  // its own clients'. On GNOME the package's Shell extension, where it answers, lists the windows
  // and activates them as the Shell itself. The accessibility bus is found without X too.
  void takeWindowsFromSession() {
    std::function<std::string()> announced = [x = x_] { return x ? rootWindowBusAddress(*x) : std::string(); };
    if (managedBySession()) {
      auto desktop = std::make_shared<wayland_impl::ToplevelDesktop>(
          wl_, std::make_unique<wayland_impl::ToplevelOwners>(announced));
      workspace_ = wayland_impl::makeToplevelWorkspace(desktop);
      accessibility_ = makeAtspiAccessibility(wayland_impl::makeToplevelWindows(desktop, announced));
    } else {
      auto desktop = std::make_shared<wayland_impl::FrameDesktop>(wl_, announced);
      auto shell = std::make_shared<wayland_impl::ShellDesktop>([desktop](pid_t pid) { return desktop->nameOf(pid); });
      workspace_ = wayland_impl::makeShellWorkspace(shell, wayland_impl::makeFrameWorkspace(desktop));
      accessibility_ = makeAtspiAccessibility(
          wayland_impl::makeShellWindows(shell, wayland_impl::makeFrameWindows(desktop, announced)));
    }
  }
  void flushOutput() override { output_.flush(); }

 private:
  LinuxFiles files_;
  LinuxClock clock_;
  LinuxProcesses processes_;
  LinuxOutput output_;
  LinuxRemoteRelays remoteRelays_;
  std::shared_ptr<XConnection> x_;
  std::shared_ptr<wayland_impl::WaylandConnection> wl_;
  std::unique_ptr<Diagnostics> diagnostics_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<Input> xInput_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<Accessibility> accessibility_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace

std::unique_ptr<LinuxPlatform> LinuxPlatform::create() { return std::make_unique<Desktop>(); }

}  // namespace platform::linux_impl
