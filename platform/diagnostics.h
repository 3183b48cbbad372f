#pragma once
// What a look at the desktop finds, for `watchpane doctor`. Every read only asks: it starts no
// process, grabs nothing and changes nothing on the desktop.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DisplayFacts {
  std::string name;              // the display asked for (DISPLAY), empty when none is set
  bool reachable = false;
  bool xinput22 = false;         // XInput2 2.2 or later
  bool xtest = false;
  bool windowManager = false;    // a window manager announces itself the EWMH way
  std::string windowManagerName;
  std::vector<std::string> supported;  // what it lists in _NET_SUPPORTED, of the names asked for
  bool compositor = false;       // a compositing manager owns the screen's selection
  // Whether windows stacked as the overlay's stay above the topmost frame; nothing when not
  // looked at (no display).
  std::optional<bool> overlayStaysOnTop;
};

// The remote desktop seen on X.
struct RemoteDesktopFacts {
  bool record = false;       // RECORD: who sent each XTEST input is known
  std::string remoteServer;  // the display is a remote desktop's own server: "Xvnc", "xrdp"
  // Remote-desktop relays running beside it (x11vnc, x0vncserver), and whether their input
  // counts as the person's when they run before the controller.
  struct RelayClient {
    std::string name;
    int64_t pid = 0;
    bool trusted = false;
    bool otherUser = false;  // runs as another user (root's service): its executable is hidden
  };
  std::vector<RelayClient> relayClients;
};

// Named so that no X macro (None, RootWindow) can collide.
enum class AccessibilityBusSource { NotFound, EnvironmentVariable, RootWindowProperty, SessionBus };

// The session bus, through which the accessibility bus and its switch are found.
enum class SessionBusState { Answers, Unset, NoAnswer };  // DBUS_SESSION_BUS_ADDRESS unset, or nothing there

struct AccessibilityBusFacts {
  AccessibilityBusSource source = AccessibilityBusSource::NotFound;  // where the bus address came from
  bool busAnswers = false;       // a connection to that address is taken by a bus
  bool registryAnswers = false;  // and the registry on it answers
  // The session's org.a11y.Status IsEnabled switch, which Chromium, Electron and Qt wait for;
  // nothing when the session bus does not say.
  std::optional<bool> statusSwitch;
  SessionBusState sessionBus = SessionBusState::Answers;
};

struct KernelInputFacts {
  std::string folder;  // where the event devices were looked for
  int devices = 0;     // event devices found there
  int readable = 0;    // of those, the ones the overlay can read
  int physical = 0;    // of the readable ones, the person's hardware
  int software = 0;    // and the software devices (uinput and the like)
  bool authority = false;  // a physical keyboard and pointing device among them: the kernel decides
  std::string user;        // the user the programs run as, whom a read-only rule would name
};

struct ScaleFacts {
  double scale = 1;    // pixels per point, as the overlay would draw
  std::string inputs;  // what it was worked out from, for the person to read
};

// A Wayland output as the overlay would take it.
struct OutputFacts {
  std::string name;
  long width = 0;   // logical size, in points
  long height = 0;
  int scale = 1;    // the scale the compositor announces: the panels' pixels per point
};

// Which desktop the overlay stands on, and what tells it of the person's input there.
struct SessionFacts {
  std::string type = "x11";      // "x11", or "wayland" when WAYLAND_DISPLAY names a live compositor
  std::string waylandDisplay;    // WAYLAND_DISPLAY as set, answering or not; empty when unset
  bool layerShell = false;       // the compositor offers the layer shell: the panels are its surfaces
  // Wayland: "kernel devices", the idle signal's name, or "none"; X11: empty, or "none" when
  // the server has neither XInput2 nor the screen saver's idle time.
  std::string inputSignal;
  // Wayland: the protocol the compositor lists its windows with to an ordinary client
  // ("wlr-foreign-toplevel-management", "ext-foreign-toplevel-list"); empty when it lists none.
  std::string windowList;
  std::vector<OutputFacts> outputs;  // Wayland: the overlay's output first
  std::string wantedOutput;      // WATCHPANE_OUTPUT as set
  // Wayland: where snapshot, restore and rowpeek learn the windows and the active one:
  // "foreign toplevel" (the compositor's list), or "accessibility" (the window the accessibility
  // tree marks active) where the compositor lists none or tells no active one.
  std::string windowSource;
  // With "accessibility": how restore brings windows to the front ("KWin scripting",
  // "application activation with a token", "application activation").
  std::string windowActivation;
  // Wayland, where the compositor lists no windows: the package's GNOME Shell extension, "active"
  // (it answers), "not loaded" (installed after the Shell started), "disabled", "failed" (enabled
  // but silent), "missing"; empty where no GNOME Shell runs. "active" makes windowSource
  // "GNOME Shell extension".
  std::string shellExtension;
};

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // `ewmhNames` are the _NET_SUPPORTED entries of interest.
  virtual DisplayFacts display(const std::vector<std::string>& ewmhNames) = 0;
  virtual AccessibilityBusFacts accessibilityBus() = 0;
  virtual KernelInputFacts kernelInput() = 0;
  virtual ScaleFacts scale() = 0;
  // An X11 session unless the desktop knows better.
  virtual SessionFacts session() { return {}; }
  virtual RemoteDesktopFacts remoteDesktop() { return {}; }
};

}  // namespace platform
