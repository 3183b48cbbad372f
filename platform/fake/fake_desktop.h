#pragma once
// The in-memory desktop for unit tests: a clock the test sets, screens the test sizes, panels and
// views that record what they did and drew, injectable input, an accessibility tree and a
// workspace built in code, code identities per pid, and a log where order matters.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

// ---- clocks, files, processes, output ---------------------------------------------------

// Wall time = absolute time + kWallOffset unless the test moves one of them alone.
inline constexpr double kWallOffset = 978307200.0;

class FakeClock : public Clock {
 public:
  double absoluteTime() override { return absolute_; }
  double wallTime() override { return absolute_ + wallOffset_; }
  void setAbsolute(double t) { absolute_ = t; }
  void advance(double seconds) { absolute_ += seconds; }
  // Moves wall time against absolute time (a clock set back or forward).
  void setWallOffset(double offset) { wallOffset_ = offset; }

 private:
  double absolute_ = 800000000.0;  // some time in 2026
  double wallOffset_ = kWallOffset;
};

class FakeFiles : public Files {
 public:
  explicit FakeFiles(FakeClock& clock) : clock_(clock) {}

  std::optional<std::string> readWholeFile(const std::string& path) override;
  std::optional<std::string> readFileUpTo(const std::string& path, size_t maxBytes) override;
  std::optional<double> modificationDate(const std::string& path) override;
  bool writeAtomically(const std::string& path, std::string_view bytes) override;
  std::string homeDirectory() override { return home; }

  // Test side: put a file (modification date now unless given), remove it, look at it.
  void put(const std::string& path, std::string bytes, std::optional<double> modifiedWall = std::nullopt);
  void remove(const std::string& path);
  std::optional<std::string> contents(const std::string& path) const;
  void setModificationDate(const std::string& path, double wall);

  std::string home = "/home/person";
  bool failWrites = false;      // every write fails, nothing changes
  int writeCount = 0;           // successful atomic writes
  std::vector<std::string> writtenPaths;  // every attempted write, in order

 private:
  struct File {
    std::string bytes;
    double modified = 0;
  };
  FakeClock& clock_;
  std::map<std::string, File> files_;
};

class FakeProcesses : public Processes {
 public:
  explicit FakeProcesses(FakeClock& clock) : clock_(clock) {}
  bool probe(pid_t pid) override { return alive.count(pid) > 0; }
  void sleepMicroseconds(uint64_t us) override;
  std::optional<std::string> environment(const std::string& name) override;
  void deferStopRequests() override { stopsDeferred = true; }
  bool stopRequested() override { return stopsDeferred && stopSent; }

  std::set<pid_t> alive;
  bool stopsDeferred = false;
  bool stopSent = false;  // test side: SIGTERM or its like came
  std::map<std::string, std::string> env;
  std::vector<uint64_t> sleeps;  // every sleep, in microseconds

 private:
  FakeClock& clock_;
};

class FakeOutput : public StandardOutput {
 public:
  void writeUnbuffered(std::string_view bytes) override { unbufferedWrites.emplace_back(bytes); }
  void writePending() override { ++pendingWrites; }
  void print(std::string_view bytes) override { printed += bytes; }

  std::vector<std::string> unbufferedWrites;  // one entry per write
  int pendingWrites = 0;                       // calls of writePending
  std::string printed;
};

// ---- drawing ------------------------------------------------------------------------------

struct DrawOp {
  enum class Kind { Fill, Stroke, Text, FillRect };
  Kind kind;
  Path path;           // Fill, Stroke (lineWidth inside)
  Color color;
  std::string text;    // Text
  Rect rect;           // Text, FillRect
  TextStyle style;     // Text
  Point origin;        // the drawing view's origin in the root view's coordinates
};

class RecordingContext : public DrawContext {
 public:
  void fill(const Path& path, const Color& color) override;
  void stroke(const Path& path, const Color& color) override;
  void drawText(const std::string& utf8, const Rect& rect, const TextStyle& style) override;
  void fillRect(const Rect& rect, const Color& color) override;

  std::vector<DrawOp> ops;
  Point origin;
};

// What a view's own drawRect draws (no layer, no subviews), in its own coordinates.
std::vector<DrawOp> drawnBy(View& view);
// What the whole tree draws, layers included, each op with the drawing view's origin.
std::vector<DrawOp> drawnByTree(View& root);

// ---- screens, panels, application ---------------------------------------------------------

class FakeScreen : public Screen {
 public:
  FakeScreen(Rect frame, Rect visible) : frame_(frame), visible_(visible) {}
  Rect frame() const override {
    ++frameReads;
    return frame_;
  }
  Rect visibleFrame() const override {
    ++visibleFrameReads;
    return visible_;
  }
  mutable int frameReads = 0;
  mutable int visibleFrameReads = 0;
  void set(Rect frame, Rect visible) {
    frame_ = frame;
    visible_ = visible;
  }

 private:
  Rect frame_;
  Rect visible_;
};

class FakeApplication;

class FakePanel : public Panel {
 public:
  FakePanel(FakeApplication& app, int index, Rect contentRect, unsigned styleMask, int backing, bool defer);

  // Every setting is logged, then kept as any panel keeps it.
  void setOpaque(bool v) override;
  void setBackgroundColor(Color c) override;
  void setLevel(int l) override;
  void setSharingType(int t) override;
  void setIgnoresMouseEvents(bool v) override;
  void setHidesOnDeactivate(bool v) override;
  void setHasShadow(bool v) override;
  void setAlphaValue(double a) override;
  void setCollectionBehavior(unsigned b) override;
  void setContentView(std::shared_ptr<View> view) override;
  void orderFrontRegardless() override;
  void orderOut() override;
  void setFrame(Rect frame, bool display) override;
  void setFrameOrigin(Point origin) override;
  Rect frame() const override { return frame_; }
  bool isVisible() const override { return visible_; }

  int index() const { return index_; }
  unsigned styleMask() const { return styleMask_; }
  int backing() const { return backing_; }
  bool deferred() const { return defer_; }
  int orderFrontCount = 0;
  int displayCount = 0;  // setFrame with display

 private:
  void log(const std::string& call);
  FakeApplication& app_;
  int index_;
  unsigned styleMask_;
  int backing_;
  bool defer_;
  Rect frame_;
  bool visible_ = false;
};

class FakeInput;

class FakeApplication : public Application {
 public:
  FakeApplication(FakeClock& clock, FakeInput& input) : clock_(clock), input_(input) {}

  void setActivationPolicy(ActivationPolicy policy) override;
  void finishLaunching() override;
  void yieldActivationToApplication(const RunningApplication& app) override;
  std::vector<std::shared_ptr<Screen>> screens() override;
  std::shared_ptr<Panel> createPanel(Rect contentRect, unsigned styleMask, int backing, bool defer) override;
  void runUntilDate(double absoluteDeadline) override;
  std::optional<AppEvent> nextEventUntilDate(double absoluteDeadline) override;
  HandlerExit sendEvent(const AppEvent& event) override;

  // Test side.
  std::vector<std::shared_ptr<FakeScreen>> screenList;
  std::shared_ptr<FakeScreen> addScreen(Rect frame, Rect visible);
  std::vector<std::shared_ptr<FakePanel>> panels;  // in creation order
  std::optional<ActivationPolicy> activationPolicy;
  bool launched = false;
  std::vector<RunningApplication> yieldedTo;
  std::vector<std::string> log;  // "panel0 setLevel 25", "runUntilDate", "nextEvent" ...
  int runUntilCount = 0;
  int pumpCount = 0;             // nextEventUntilDate calls

  // A left-button press at the given absolute time on a panel, at a point of that panel.
  void queueLeftMouseDown(double atAbsolute, const Panel& panel, Point locationInWindow,
                          std::optional<InputEvent> cgEvent);
  size_t queuedEvents() const { return queue_.size(); }
  // Called inside every wait, after the clock moved, so a test can act mid-run.
  std::function<void(double now)> onWait;

 private:
  struct Queued {
    double at;
    AppEvent event;
  };
  FakeClock& clock_;
  FakeInput& input_;
  std::deque<Queued> queue_;
};

// ---- input --------------------------------------------------------------------------------

class FakeTap : public EventTap {
 public:
  TapLocation location;
  TapPlacement placement;
  TapOptions options;
  uint64_t mask;
  TapCallback callback;
  bool enabled = false;
  std::optional<RunLoopMode> addedInMode;  // set when its run-loop source was added
};

class FakeRunLoopSource : public RunLoopSource {
 public:
  FakeTap* tap = nullptr;
  long order = 0;
};

class FakeEventSource : public EventSource {
 public:
  EventSourceState state = EventSourceState::HIDSystem;
};

struct PostedKey {
  pid_t pid;
  KeyEvent event;
};

class FakeInput : public Input {
 public:
  explicit FakeInput(FakeClock& clock) : clock_(clock) {}

  std::shared_ptr<EventTap> tapCreate(TapLocation location, TapPlacement placement, TapOptions options,
                                      uint64_t mask, TapCallback callback) override;
  std::shared_ptr<RunLoopSource> createRunLoopSource(EventTap& tap, long order) override;
  void addRunLoopSource(RunLoopSource& source, RunLoopMode mode) override;
  void tapEnable(EventTap& tap, bool enable) override;
  double secondsSinceLastEventType(EventSourceState state, uint32_t type) override;
  std::shared_ptr<EventSource> createEventSource(EventSourceState state) override;
  std::optional<KeyEvent> createKeyboardEvent(EventSource* source, uint16_t virtualKey, bool keyDown) override;
  void postToPid(pid_t pid, const KeyEvent& event) override;

  // Test side.
  bool tapAvailable = true;           // false: tapCreate gives nothing
  bool keyEventsAvailable = true;     // false: createKeyboardEvent gives nothing
  std::shared_ptr<FakeTap> tap;       // the last tap made
  int enableCalls = 0;
  std::vector<std::string> log;       // "tapCreate", "createRunLoopSource", "addRunLoopSource common", "tapEnable 1" ...
  std::vector<PostedKey> posted;
  std::vector<uint32_t> idleQueries;  // types asked, in order
  // Absolute time of the last event of each type for the idle counters; never seen: absent.
  std::map<uint32_t, double> lastEventAt;

  // An event for the tap at an absolute time; delivered during the run loop's waits when the tap
  // is enabled and its source was added to the run loop.
  void scheduleEvent(double atAbsolute, uint32_t type, InputEvent event);
  // Delivers every scheduled event up to the time given, moving the clock to each.
  void deliverUntil(double absoluteTime);
  // Delivers one event at once, as the run loop would.
  void deliverNow(uint32_t type, InputEvent event);

 private:
  struct Scheduled {
    double at;
    uint32_t type;
    InputEvent event;
  };
  FakeClock& clock_;
  std::vector<Scheduled> scheduled_;
};

// ---- accessibility ------------------------------------------------------------------------

class FakeElement : public ElementRef {
 public:
  int id = 0;
  pid_t pid = 0;
  std::string name;  // for test messages only
  std::map<std::string, AXCopyResult> attributes;
  std::optional<size_t> hashOverride;
  float messagingTimeout = 0;  // 0: never set
};

struct AXCall {
  std::string op;         // "copy", "set", "action", "timeout", "createApplication"
  int elementId = 0;
  std::string name;       // attribute or action
  std::optional<AXValue> value;  // for "set"
  float timeout = 0;
};

class FakeAccessibility : public Accessibility {
 public:
  bool isProcessTrusted() override;
  Element createApplication(pid_t pid) override;
  AXError setMessagingTimeout(const Element& element, float seconds) override;
  AXCopyResult copyAttributeValue(const Element& element, const std::string& attribute) override;
  AXError setAttributeValue(const Element& element, const std::string& attribute, const AXValue& value) override;
  AXError performAction(const Element& element, const std::string& action) override;
  size_t hash(const Element& element) override;

  // Test side: build a tree.
  std::shared_ptr<FakeElement> newElement(const std::string& name = {});
  // The application element for a pid (made on first use; createApplication returns it).
  std::shared_ptr<FakeElement> application(pid_t pid);
  static void set(const Element& element, const std::string& attribute, AXValue value);
  static void setError(const Element& element, const std::string& attribute, AXError error);
  static FakeElement& of(const Element& element);

  bool trusted = true;
  int trustChecks = 0;
  std::vector<AXCall> calls;
  // Results of setAttributeValue and performAction (Success unless set).
  AXError setResult = AXError::Success;
  // Hook for sets and actions: lets a test model what a write does (raise a window ...).
  std::function<void(const AXCall&)> onWrite;
  int copyCount(const std::string& attribute) const;

 private:
  int nextId_ = 1;
  std::map<pid_t, std::shared_ptr<FakeElement>> apps_;
};

// ---- workspace and code signing -----------------------------------------------------------

class FakeWorkspace : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override;
  std::vector<RunningApplication> runningApplications() override;
  bool activateWithOptions(const RunningApplication& app, unsigned options) override;

  std::vector<RunningApplication> running;
  std::optional<RunningApplication> frontmost;
  int frontmostQueries = 0;
  std::vector<std::pair<RunningApplication, unsigned>> activations;
  // Models what activation does; by default nothing changes.
  std::function<void(const RunningApplication&)> onActivate;
};

struct SecCall {
  std::string op;  // "guest", "requirement", "check"
  int64_t pid = 0;
  std::string text;
};

class FakeCodeSigning : public CodeSigning {
 public:
  GuestResult copyGuestWithAttributesPid(int64_t pid, uint32_t flags) override;
  RequirementResult requirementCreateWithString(const std::string& text, uint32_t flags) override;
  OSStatus checkValidity(const SecCode& code, uint32_t flags, const SecRequirement& req) override;

  // pid -> the requirement texts its code satisfies. A pid absent here has no guest code.
  std::map<int64_t, std::set<std::string>> identities;
  std::set<std::string> uncompilable;  // requirement texts that fail to compile
  std::vector<SecCall> calls;
};

// What doctor finds: a desktop the test describes. display() keeps of `supported` only the names
// asked for, as the real window manager's list is read.
class FakeDiagnostics : public Diagnostics {
 public:
  DisplayFacts display(const std::vector<std::string>& ewmhNames) override;
  AccessibilityBusFacts accessibilityBus() override { return bus; }
  KernelInputFacts kernelInput() override { return kernel; }
  ScaleFacts scale() override { return scaleFacts; }
  SessionFacts session() override { return sessionFacts; }

  DisplayFacts displayFacts;
  AccessibilityBusFacts bus;
  KernelInputFacts kernel;
  ScaleFacts scaleFacts{1, "WATCHPANE_SCALE, GDK_SCALE and Xft.dpi unset"};
  SessionFacts sessionFacts;
};

// ---- the whole desktop --------------------------------------------------------------------

class FakeDesktop {
 public:
  FakeDesktop();
  Platform& platform() { return platform_; }

  FakeClock clock;
  FakeFiles files{clock};
  FakeProcesses processes{clock};
  FakeOutput output;
  FakeInput input{clock};
  FakeApplication application{clock, input};
  FakeAccessibility accessibility;
  FakeWorkspace workspace;
  FakeCodeSigning codeSigning;
  FakeDiagnostics diagnostics;

  // A 1440 x 900 screen with a 25-point menu bar and no Dock, as on a laptop.
  std::shared_ptr<FakeScreen> addStandardScreen();

 private:
  Platform platform_;
};

}  // namespace platform::fake
