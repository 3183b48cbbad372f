#pragma once
// The one connection to the Wayland compositor a process holds: the globals the overlay uses,
// the outputs with their logical layout, the seat's pointer, and the wait/dispatch of events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_output;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct ext_idle_notifier_v1;
struct org_kde_kwin_idle;

namespace platform::wayland_impl {

// One output as the compositor describes it. The logical rectangle is in the compositor's
// layout (origin top left, y down), in the units surfaces are sized in.
struct WaylandOutput {
  uint32_t globalName = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::string name;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t scale = 1;
  // Without xdg-output the logical size is the current mode divided by the scale.
  int32_t modeWidth = 0;
  int32_t modeHeight = 0;
  bool logicalKnown = false;
  bool gone = false;
};

class WaylandConnection {
 public:
  // Nothing unless WAYLAND_DISPLAY names a compositor that answers.
  static std::shared_ptr<WaylandConnection> open();
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* display() const { return display_; }
  wl_compositor* compositor() const { return compositor_; }
  wl_shm* shm() const { return shm_; }
  zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
  wl_seat* seat() const { return seat_; }
  ext_idle_notifier_v1* idleNotifier() const { return idleNotifier_; }
  org_kde_kwin_idle* kdeIdle() const { return kdeIdle_; }

  // Globals bound only by the service that needs them (the window lists, activation): their
  // registry name and version, name 0 when the compositor offers none.
  struct Offer {
    uint32_t name = 0;
    uint32_t version = 0;
  };
  wl_registry* registry() const { return registry_; }
  Offer offer(const std::string& interface) const;

  // Outputs in the order the compositor announced them; gone ones are dropped.
  std::vector<const WaylandOutput*> outputs() const;

  // Sends what is queued, then waits at most timeoutSec for the compositor and dispatches what
  // it sent. A lost connection ends the process with the orderly status.
  void dispatch(double timeoutSec);
  // Sends what is queued and waits at most timeoutSec until the compositor has handled it.
  // False when it has not: the compositor is then taken for stalled, and later roundtrips give
  // up at once, so that a process asking it several things still ends within one deadline.
  bool roundtrip(double timeoutSec = kAnswerDeadlineSec);
  // Sends what is queued; a socket the compositor does not drain is given up on after
  // kAnswerDeadlineSec (what is left stays queued).
  void flush();
  // The compositor did not answer a roundtrip within its deadline.
  bool stalled() const { return stalled_; }

  // Longest wait for an answer of the compositor: a socket that accepts and never answers (a
  // stopped compositor) costs this once.
  static constexpr double kAnswerDeadlineSec = 1.0;

  // Other descriptors the waits serve beside the connection (the kernel's input devices):
  // polled with it, served on every pass, never blocking.
  struct WaitSource {
    std::function<void(std::vector<int>& descriptors)> descriptors;
    std::function<void()> serve;
    std::function<double()> secondsUntilDue;  // with nothing readable
  };
  void addWaitSource(WaitSource source) { sources_.push_back(std::move(source)); }
  // What a wait on this connection watches (its own descriptor and its sources'), and how soon
  // its sources want serving with nothing readable; dispatch(0) then serves it all. Also for
  // the waits of another desktop's run loop (X panels in a session without the layer shell).
  void waitDescriptors(std::vector<int>& out) const;
  double secondsUntilDue() const;

  // The seat's left-button presses on one of our surfaces, in surface coordinates (top left,
  // y down); set by the application. Other buttons and the wheel are no clicks.
  std::function<void(wl_surface* surface, double x, double y)> onPointerPress;
  // The compositor gave the pointer a new position on one of our surfaces (it entered one, or
  // moved over it); set by the input side, which weighs it against the kernel's motion.
  std::function<void()> onPointerPosition;

  // Called from the C listeners.
  void globalAdded(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  void globalRemoved(uint32_t name);
  void seatCapabilities(uint32_t caps);
  void pointerEntered(wl_surface* surface, double x, double y);
  void pointerLeft(wl_surface* surface);
  void pointerMoved(double x, double y);
  void pointerButton(uint32_t button, uint32_t state);

 private:
  explicit WaylandConnection(wl_display* display);
  void watchOutput(WaylandOutput& out);
  // The compositor hung up (a lost connection).
  void hungUp();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  zxdg_output_manager_v1* xdgOutputManager_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  ext_idle_notifier_v1* idleNotifier_ = nullptr;
  org_kde_kwin_idle* kdeIdle_ = nullptr;
  std::vector<std::unique_ptr<WaylandOutput>> outputs_;
  std::vector<std::pair<std::string, Offer>> offers_;
  std::vector<WaitSource> sources_;
  wl_surface* pointerSurface_ = nullptr;
  double pointerX_ = 0;
  double pointerY_ = 0;
  bool stalled_ = false;
  bool opening_ = false;  // the first roundtrips of open()
};

}  // namespace platform::wayland_impl
