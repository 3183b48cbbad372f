// `watchpane overlay` in a Wayland session: a headless sway, the panels as layer surfaces,
// screenshots through grim, clicks through the virtual-pointer protocol and keys through the
// virtual keyboard (wtype), the compositor's idle signal standing in for the person's input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <cstdio>

#include "tests/support/run_binary.h"
#include "tests/desktop/overlay_session.h"
#include "tests/support/input_tree.h"

namespace overlaydesktop {
namespace {

constexpr int kWidth = 1440;
constexpr int kHeight = 900;

bool swayDesktop() { return testsupport::DesktopHarness::swayInstalled() && ::access("/usr/bin/grim", X_OK) == 0; }

// The accent colour (0, 0.62, 0.66) over the compositor's grey background.
bool isAccent(Shot::Pixel p) { return p.b > p.r + 25 && p.g > p.r + 25; }
bool isOrange(Shot::Pixel p) { return p.r > 180 && p.g > 80 && p.g < 190 && p.b < 70; }
bool same(Shot::Pixel a, Shot::Pixel b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// A screenshot of the whole output (grim), as 8-bit RGB.
Shot grimShot(testsupport::DesktopHarness& desktop, const std::string& dir) {
  const std::string path = dir + "/shot.ppm";
  auto r = desktop.run({"grim", "-t", "ppm", path}, 20);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string data = readFile(path);
  // P6, width, height, maximum value, one byte of white space, then the pixels.
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) return {};
  Shot s{w, h, data.substr(static_cast<size_t>(used) + 1)};
  EXPECT_EQ(s.rgb.size(), static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  return s;
}

// A GTK 3 window of the Wayland session that fills the output (full screen: no title bar of
// its own) and prints every button press it receives.
constexpr const char* kClickTarget = R"PY(
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="target")
w.connect("button-press-event", lambda _w, e: print("press", int(e.x), int(e.y), flush=True))
w.connect("map-event", lambda *_: print("ready", flush=True))
w.connect("destroy", Gtk.main_quit)
w.fullscreen()
w.show_all()
Gtk.main()
)PY";

class WaylandOverlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!swayDesktop()) return;
    desktop_ = new testsupport::DesktopHarness(testsupport::DesktopOptions{kWidth, kHeight, false, false, false, false, true});
    // A pointer device on the seat for the whole suite, so that clients have their pointer
    // before any click is posted.
    if (!desktop_->ok()) return;
    // Its cursor shows from then on: screenshots are compared only once it is there.
    const std::string ready = desktop_->env().at("XDG_RUNTIME_DIR") + "/../pointer-ready";
    desktop_->spawn({testsupport::binaryPath("wp-virtual-pointer"), "hold", ready});
    waitFor([&] { return ::access(ready.c_str(), F_OK) == 0; }, 10);
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    if (!swayDesktop()) GTEST_SKIP() << "sway or grim is not installed";
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
    session_ = std::make_unique<Session>(*desktop_, kWidth, kHeight);
  }
  void TearDown() override { session_.reset(); }

  Session& session() { return *session_; }
  static testsupport::DesktopHarness& desktop() { return *desktop_; }
  Shot shot() { return grimShot(desktop(), session().dir()); }
  static void click(int x, int y) {
    auto r = desktop().run({testsupport::binaryPath("wp-virtual-pointer"), "click", std::to_string(x), std::to_string(y),
                            std::to_string(kWidth), std::to_string(kHeight)});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void type(const std::string& text) {
    auto r = desktop().run({"wtype", text});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The state file's hold: paused by the person, then the resume.
  bool waitPausedByHold(double timeoutSec) {
    return waitFor([&] {
      Json s = session().state();
      return s.is_object() && s.value("state", "") == "paused" && s.value("paused_by", "") == "human_hold";
    }, timeoutSec);
  }

 private:
  static inline testsupport::DesktopHarness* desktop_ = nullptr;
  std::unique_ptr<Session> session_;
};

TEST_F(WaylandOverlayTest, ReadyAndVisibleWithGlowPillAndPointerAndTheMiddleLeftAlone) {
  session().writeState({{"state", "active"}, {"step", "open_chat"}, {"step_index", 2}, {"total_steps", 5}});
  Shot before = shot();
  session().writeMark("700,500");
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  EXPECT_EQ(session().output(), "{\"overlay_ready\":\"visible\"}\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Shot s = shot();
  ASSERT_EQ(s.width, kWidth);

  for (auto [x, y] : {std::pair{1, 450}, {kWidth - 2, 450}, {720, 1}, {720, kHeight - 2}}) {
    EXPECT_TRUE(isAccent(s.at(x, y))) << "no glow at " << x << "," << y;
  }
  // The status pill: 520 wide, centred, 10 below the output's top; its badge and dark fill.
  EXPECT_TRUE(isAccent(s.at(440 + 20, 10 + 19)));
  const Shot::Pixel fill = s.at(720, 10 + 3);
  EXPECT_NEAR(fill.r, 0.05 * 0.94 * 255 + 0.06 * before.at(720, 13).r, 12);
  EXPECT_NEAR(fill.g, 0.11 * 0.94 * 255 + 0.06 * before.at(720, 13).g, 12);
  EXPECT_TRUE(isAccent(s.at(702, 508))) << "no pointer arrow below the mark";
  for (auto [x, y] : {std::pair{720, 450}, {100, 100}, {1300, 800}, {60, 450}}) {
    EXPECT_TRUE(same(s.at(x, y), before.at(x, y))) << "overlay covers " << x << "," << y;
  }
}

TEST_F(WaylandOverlayTest, InvisibleFixtureReportsFixtureAndShowsNothing) {
  session().writeState({{"state", "active"}, {"step", "hidden"}});
  Shot before = shot();
  session().start({{"KOVA_OVERLAY_TEST_INVISIBLE", "1"}, {"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  EXPECT_EQ(session().output(), "{\"overlay_ready\":\"fixture\"}\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(shot().rgb == before.rgb) << "something of the invisible overlay shows";
}

TEST_F(WaylandOverlayTest, HoldPillShowsAtTheBottomRightWhileHolding) {
  session().writeState({{"state", "active"}, {"hold_countdown_sec", 5}, {"simulated_touch_seq", 0}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  Shot before = shot();
  session().writeState({{"state", "active"}, {"hold_countdown_sec", 5}, {"simulated_touch_seq", 1}});
  ASSERT_TRUE(waitPausedByHold(3));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Shot s = shot();
  // The hold pill: 172 x 44, 20 in from the right and bottom edges; its orange badge and its
  // dark orange-brown fill.
  const int left = kWidth - 20 - 172;
  const int top = kHeight - 20 - 44;
  EXPECT_TRUE(isOrange(s.at(left + 8 + 14, top + 8 + 4))) << "no badge";
  const Shot::Pixel fill = s.at(left + 100, top + 40);
  EXPECT_GT(fill.r, fill.g);
  EXPECT_GT(fill.g, fill.b);
  EXPECT_FALSE(same(fill, before.at(left + 100, top + 40)));
  // The paused look: the glow turns orange.
  EXPECT_GT(s.at(1, 450).r, s.at(1, 450).b + 20) << "glow not orange";
}

TEST_F(WaylandOverlayTest, PromptShowsAndASyntheticClickOnItsButtonIsRefused) {
  session().writeState({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Shot s = shot();
  // The 480 x 96 prompt pill; its first button orange at (20, 12, 210, 32) from the pill's
  // bottom left, the second translucent.
  EXPECT_TRUE(isOrange(s.at(480 + 20 + 10, 10 + 96 - 12 - 6)));
  EXPECT_FALSE(isOrange(s.at(480 + 250 + 10, 10 + 96 - 12 - 6)));
  // Its shadow, drawn by the panel itself, darkens what lies just below it.
  EXPECT_LT(s.at(720, 10 + 96 + 4).r + 5, s.at(200, 10 + 96 + 4).r) << "no shadow under the pill";
  auto questionRow = [&](const Shot& shot) {
    std::string row;
    for (int x = 480 + 16; x < 480 + 464; ++x) {
      for (int y = 10 + 18; y < 10 + 40; ++y) row += shot.rgb.substr((static_cast<size_t>(y) * kWidth + x) * 3, 3);
    }
    return row;
  };

  // The click reaches the button (its text changes) and is refused: no answer line.
  click(480 + 20 + 105, 10 + 96 - 12 - 16);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(questionRow(shot()) != questionRow(s)) << "the refusal text did not replace the question";
  EXPECT_EQ(session().output(), "{\"overlay_ready\":\"visible\"}\n");
  EXPECT_TRUE(session().running());
}

// Without the kernel's devices every input holds the agent, and the pill then takes clicks for
// its Close button; the biometric prompt's pill lets clicks through in any case.
TEST_F(WaylandOverlayTest, ClicksOnTheGlowAndTheBiometricPillReachTheWindowBelow) {
  const std::string log = session().dir() + "/clicks";
  desktop().spawn({"/bin/sh", "-c", "exec /usr/bin/python3 -c \"$0\" >\"$1\" 2>/dev/null", kClickTarget, log},
                  {{"GDK_BACKEND", "wayland"}, {"NO_AT_BRIDGE", "1"}});
  ASSERT_TRUE(waitFor([&] { return readFile(log).find("ready") != std::string::npos; }, 10)) << "no target window";
  session().writeState({{"state", "paused"}, {"ask", {{"id", "b1"}, {"mode", "biometric"}}}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (auto [x, y] : {std::pair{3, 450}, {720, 30}, {kWidth - 4, kHeight - 4}, {kWidth - 100, kHeight - 40}}) {
    click(x, y);
    const std::string want = "press " + std::to_string(x) + " " + std::to_string(y);
    EXPECT_TRUE(waitFor([&] { return readFile(log).find(want) != std::string::npos; }, 3))
        << "the click at " << x << "," << y << " did not reach the window below: " << readFile(log);
  }
  EXPECT_EQ(session().output(), "{\"overlay_ready\":\"visible\"}\n");
}

TEST_F(WaylandOverlayTest, WithoutKernelDevicesTheIdleSignalPausesAndTheResumeFollows) {
  session().writeState({{"state", "active"}, {"hold_countdown_sec", 2}});
  // A device tree with no devices, whatever this machine has.
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}, {"WATCHPANE_INPUT_ROOT", session().dir()}});
  ASSERT_TRUE(session().waitReady());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(session().state().value("state", ""), "active");
  type("a");
  const double typed = now();
  ASSERT_TRUE(waitPausedByHold(2)) << session().stateText();
  EXPECT_LT(now() - typed, 1.0);
  ASSERT_TRUE(waitFor([&] { return session().state().value("resumed_after_hold", false); }, 6)) << session().stateText();
  EXPECT_EQ(session().state().value("state", ""), "active");
  // Pointer motion counts as well.
  desktop().run({testsupport::binaryPath("wp-virtual-pointer"), "move", "300", "300", std::to_string(kWidth),
                 std::to_string(kHeight)});
  EXPECT_TRUE(waitPausedByHold(2)) << session().stateText();
}

// With the kernel's devices readable (a tree of FIFOs standing for a USB keyboard and mouse and
// a uinput device) they alone tell what the person did: the compositor's virtual keyboard and
// pointer, and the software device, pass for no one.
class WaylandKernelTest : public WaylandOverlayTest {
 protected:
  static constexpr int kMouse = 0;
  static constexpr int kKeyboard = 1;
  static constexpr int kUinput = 2;
  void SetUp() override {
    WaylandOverlayTest::SetUp();
    if (IsSkipped()) return;
    tree.addDevice(kMouse, testsupport::InputTree::Kind::Physical);
    tree.addDevice(kKeyboard, testsupport::InputTree::Kind::Physical);
    tree.addDevice(kUinput, testsupport::InputTree::Kind::Virtual);
  }
  void startOnTree(const Json& state) {
    session().writeState(state);
    session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}, {"WATCHPANE_INPUT_ROOT", tree.root()}});
    ASSERT_TRUE(session().waitReady());
    for (int n : {kMouse, kKeyboard, kUinput}) ASSERT_TRUE(tree.connect(n)) << "event" << n << " was not opened";
  }
  bool stillActiveFor(double seconds) {
    return !waitFor([&] { return session().state().value("state", "") != "active"; }, seconds);
  }
  testsupport::InputTree tree;
};

TEST_F(WaylandKernelTest, SyntheticInputDoesNotPauseAKernelKeyDoesAndTheResumeFollows) {
  startOnTree({{"state", "active"}, {"hold_countdown_sec", 2}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  type("hello");
  desktop().run({testsupport::binaryPath("wp-virtual-pointer"), "move", "500", "400", std::to_string(kWidth),
                 std::to_string(kHeight)});
  ASSERT_TRUE(tree.key(kUinput, KEY_A, 1));
  ASSERT_TRUE(tree.key(kUinput, KEY_A, 0));
  EXPECT_TRUE(stillActiveFor(1.0)) << "synthetic input paused the agent: " << session().stateText();

  ASSERT_TRUE(tree.key(kKeyboard, KEY_A, 1));
  ASSERT_TRUE(tree.key(kKeyboard, KEY_A, 0));
  const double pressed = now();
  ASSERT_TRUE(waitPausedByHold(2)) << session().stateText();
  EXPECT_LT(now() - pressed, 0.5);
  std::vector<Json> seen;
  ASSERT_TRUE(waitFor(
      [&] {
        Json st = session().state();
        if (st.contains("countdown_remaining") && (seen.empty() || seen.back() != st["countdown_remaining"])) {
          seen.push_back(st["countdown_remaining"]);
        }
        return st.value("resumed_after_hold", false) && st.value("state", "") == "active";
      },
      6))
      << session().stateText();
  EXPECT_EQ(seen, (std::vector<Json>{nullptr, 2, 1, 0}));
}

TEST_F(WaylandKernelTest, OnlyAClickWithAPhysicalPressBehindItAnswers) {
  startOnTree({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int x = 480 + 20 + 105;
  const int y = 10 + 96 - 12 - 16;
  // The virtual pointer alone, and with a software device's press behind it: refused.
  click(x, y);
  const std::string go = session().dir() + "/go";
  for (int device : {kUinput, kMouse}) {
    std::filesystem::remove(go);
    pid_t tool = desktop().spawn({testsupport::binaryPath("wp-virtual-pointer"), "click", std::to_string(x),
                                  std::to_string(y), std::to_string(kWidth), std::to_string(kHeight), go});
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(tree.key(device, BTN_LEFT, 1));
    ASSERT_TRUE(tree.key(device, BTN_LEFT, 0));
    std::ofstream(go) << "";
    ::waitpid(tool, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (device == kUinput) {
      EXPECT_EQ(session().output(), "{\"overlay_ready\":\"visible\"}\n") << "a click without a hand answered";
    }
  }
  // A physical press read with the click: the person's answer, once.
  ASSERT_TRUE(waitFor([&] { return session().output().find("\"answer\"") != std::string::npos; }, 2))
      << session().output();
  Json answer = Json::parse(session().output().substr(session().output().find('\n') + 1));
  EXPECT_EQ(answer.value("answer", ""), "yes");
  EXPECT_EQ(answer.value("ask", ""), "a1");
}

// The pointer position the compositor gives the panel must have been reached by a hand: a
// virtual pointer put on the button just before the person's press answers nothing; the same
// move with the mouse's counts read all the while answers.
TEST_F(WaylandKernelTest, OnlyAPointerBroughtThereByAHandAnswers) {
  startOnTree({{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send the message?"}}}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string go = session().dir() + "/go";
  for (bool hand : {false, true}) {
    desktop().run({testsupport::binaryPath("wp-virtual-pointer"), "move", "700", "500", std::to_string(kWidth),
                   std::to_string(kHeight)});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    std::filesystem::remove(go);
    pid_t tool = desktop().spawn({testsupport::binaryPath("wp-virtual-pointer"), "click", "605", "78",
                                  std::to_string(kWidth), std::to_string(kHeight), go});
    for (int i = 0; i < 15; ++i) {
      if (hand) {
        ASSERT_TRUE(tree.move(kMouse, 2, 0));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(tree.key(kMouse, BTN_LEFT, 1));
    ASSERT_TRUE(tree.key(kMouse, BTN_LEFT, 0));
    std::ofstream(go) << "";
    ::waitpid(tool, nullptr, 0);
    if (!hand) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_EQ(session().output(), "{\"overlay_ready\":\"visible\"}\n") << "a pointer no hand moved answered";
    }
  }
  ASSERT_TRUE(waitFor([&] { return session().output().find("\"answer\":\"yes\"") != std::string::npos; }, 2))
      << session().output();
}

// doctor in the Wayland session: which desktop, and which signal tells of the person.
TEST_F(WaylandKernelTest, DoctorSaysTheSessionAndTheSignalInEffect) {
  struct Case {
    std::string root;
    std::string status;
    std::string says;
    std::string mode;
  };
  const std::string empty = session().dir();  // no devices there
  for (const Case& c : {Case{tree.root(), "ok", "kernel devices: 3 of 3", "kernel"},
                        Case{empty, "note", "idle signal (org_kde_kwin_idle)", "idle_signal"}}) {
    auto r = desktop().run({testsupport::binaryPath("watchpane"), "doctor", "--json"}, 20,
                           {{"WATCHPANE_INPUT_ROOT", c.root}});
    Json report = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << r.out << r.err;
    std::map<std::string, Json> checks;
    for (const auto& check : report["checks"]) checks[check.value("name", "")] = check;
    EXPECT_EQ(checks["session"].value("detail", ""), "Wayland (WAYLAND_DISPLAY " + desktop().env().at("WAYLAND_DISPLAY") + ")");
    EXPECT_EQ(checks["panels"].value("detail", ""), "layer-shell surfaces on the overlay layer");
    EXPECT_EQ(checks["input_provenance"].value("status", ""), c.status) << checks["input_provenance"].dump();
    EXPECT_NE(checks["input_provenance"].value("detail", "").find(c.says), std::string::npos)
        << checks["input_provenance"].dump();
    EXPECT_EQ(report.value("input_mode", ""), c.mode);
    EXPECT_EQ(report.value("panels", ""), "layer_shell");
  }
}

// A mark file from outside naming a point far off the layout (9e18,5): the pointer panel is
// placed within what the compositor's coordinates and the pixels take, with nothing undefined
// on the way (the sanitizer build reports any overflow on standard error), and the run goes on.
TEST_F(WaylandOverlayTest, AFarOffMarkIsHeldWithinTheLayout) {
  session().writeState({{"state", "active"}});
  session().writeMark("9e18,5");
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  for (const char* mark : {"9e18,5", "-9e18,9e18", "1e300,1e300"}) {
    SCOPED_TRACE(mark);
    session().writeMark(mark);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(session().running()) << session().errors();
  }
  session().writeState({{"state", "done"}});
  EXPECT_EQ(session().waitExit(5), 0);
  EXPECT_EQ(session().errors(), "");
}

TEST_F(WaylandOverlayTest, DoneEndsWithinATick) {
  session().writeState({{"state", "active"}});
  session().start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session().waitReady());
  session().writeState({{"state", "done"}});
  const double at = now();
  ASSERT_EQ(session().waitExit(5), 0);
  EXPECT_LT(session().exitedAt() - at, 0.5 + testsupport::kExitScanSeconds);
}

// A compositor of its own, since this one is stopped.
TEST(WaylandOverlayCompositorTest, TheCompositorGoingEndsTheOverlayWithStatusZero) {
  if (!swayDesktop()) GTEST_SKIP() << "sway is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{800, 600, false, false, false, false, true});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  Session session(desktop, 800, 600);
  session.writeState({{"state", "active"}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  ::kill(desktop.serverPid(), SIGKILL);
  ASSERT_EQ(session.waitExit(5), 0);
  EXPECT_EQ(session.output(), "{\"overlay_ready\":\"visible\"}\n");
  EXPECT_EQ(session.errors(), "");
}

// One output's picture; an empty one when it cannot be taken.
Shot outputShot(testsupport::DesktopHarness& desktop, const std::string& output, const std::string& dir) {
  const std::string path = dir + "/" + output + ".ppm";
  if (desktop.run({"grim", "-t", "ppm", "-o", output, path}, 20).status != 0) return Shot{};
  const std::string data = readFile(path);
  int w = 0, h = 0, max = 0, used = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return Shot{};
  return Shot{w, h, data.substr(static_cast<size_t>(used) + 1)};
}

// The glow along three edges and the pill's badge, centred on the output.
bool overlayOn(const Shot& on) {
  if (on.width <= 0) return false;
  for (auto [x, y] : {std::pair{1, on.height / 2}, {on.width - 2, on.height / 2}, {on.width / 2, 1}}) {
    if (!isAccent(on.at(x, y))) return false;
  }
  return isAccent(on.at(on.width / 2 - 260 + 20 - 8, 10 + 19));
}

// Adds HEADLESS-2 (800 x 600, right of the first output) to a sway desktop.
bool addSecondOutput(testsupport::DesktopHarness& desktop) {
  return desktop.run({"swaymsg", "create_output"}).status == 0 &&
         desktop.run({"swaymsg", "output", "HEADLESS-2", "resolution", "800x600", "position", "1440", "0"}).status == 0;
}

// Two outputs: the panels go to the one WATCHPANE_OUTPUT names, else to the first announced;
// the other output is left alone.
TEST(WaylandOverlayOutputsTest, TheNamedOutputIsTheOverlaysScreen) {
  if (!swayDesktop()) GTEST_SKIP() << "sway is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{kWidth, kHeight, false, false, false, false, true});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  ASSERT_TRUE(addSecondOutput(desktop));
  auto shotOf = [&](const std::string& output, const std::string& dir) { return outputShot(desktop, output, dir); };
  struct Case {
    std::string named;
    std::string glowOn;
    std::string untouched;
  };
  for (const Case& c : {Case{"HEADLESS-2", "HEADLESS-2", "HEADLESS-1"}, Case{"", "HEADLESS-1", "HEADLESS-2"},
                        Case{"NO-SUCH-1", "HEADLESS-1", "HEADLESS-2"}}) {
    Session session(desktop, kWidth, kHeight);
    const Shot before = shotOf(c.untouched, session.dir());
    session.writeState({{"state", "active"}, {"step", "two outputs"}});
    std::map<std::string, std::string> env{{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}};
    if (!c.named.empty()) env["WATCHPANE_OUTPUT"] = c.named;
    session.start(env);
    ASSERT_TRUE(session.waitReady());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(overlayOn(shotOf(c.glowOn, session.dir()))) << c.named << ": no overlay on " << c.glowOn;
    EXPECT_TRUE(shotOf(c.untouched, session.dir()).rgb == before.rgb) << c.named << ": " << c.untouched << " changed";
    session.stop();
  }
}

// The panels follow the outputs: the output WATCHPANE_OUTPUT names is not there at start, so
// the panels are on the first one; when it comes they move to it, leaving the first as it was,
// and when it goes they come back to the first. (sway 1.7's headless outputs cannot be
// disabled, its output commit fails: there the last part cannot be seen.)
TEST(WaylandOverlayOutputsTest, PanelsFollowTheOutputsAsTheyComeAndGo) {
  if (!swayDesktop()) GTEST_SKIP() << "sway is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{kWidth, kHeight, false, false, false, false, true});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  auto shotOf = [&](const std::string& output, const std::string& dir) { return outputShot(desktop, output, dir); };
  Session session(desktop, kWidth, kHeight);
  const Shot firstBefore = shotOf("HEADLESS-1", session.dir());
  session.writeState({{"state", "active"}, {"step", "outputs come and go"}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}, {"WATCHPANE_OUTPUT", "HEADLESS-2"}});
  ASSERT_TRUE(session.waitReady());
  EXPECT_TRUE(waitFor([&] { return overlayOn(shotOf("HEADLESS-1", session.dir())); }, 5));

  ASSERT_TRUE(addSecondOutput(desktop));
  const double came = now();
  EXPECT_TRUE(waitFor([&] { return overlayOn(shotOf("HEADLESS-2", session.dir())); }, 5))
      << "the panels did not go to the output named when it came";
  std::cout << "on the named output " << (now() - came) * 1000 << " ms after it came (screenshots included)\n";
  EXPECT_TRUE(waitFor([&] { return shotOf("HEADLESS-1", session.dir()).rgb == firstBefore.rgb; }, 5))
      << "the panels stayed on the first output too";

  ASSERT_EQ(desktop.run({"swaymsg", "output", "HEADLESS-2", "disable"}).status, 0);
  const bool disabled = desktop.run({"sh", "-c", "swaymsg -t get_outputs | grep -A8 HEADLESS-2 | grep -q '\"active\": false'"})
                            .status == 0;
  if (disabled) {
    EXPECT_TRUE(waitFor([&] { return overlayOn(shotOf("HEADLESS-1", session.dir())); }, 5))
        << "the panels did not come back to the remaining output";
  } else {
    std::cout << "this sway cannot disable a headless output: an output that goes is seen in a nested sway "
                 "(PanelsLeaveAnOutputThatGoesForTheOneThatRemains)\n";
  }
  EXPECT_TRUE(session.running());
  session.stop();
  EXPECT_EQ(session.errors(), "");
}

// An output that goes away. A headless sway keeps its outputs for good, so the overlay runs in a
// sway nested in it, whose outputs are windows there: closing an output's window takes the
// output away. The panels then go back to the output that remains.
TEST(WaylandOverlayOutputsTest, PanelsLeaveAnOutputThatGoesForTheOneThatRemains) {
  if (!swayDesktop()) GTEST_SKIP() << "sway is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{kWidth, kHeight, false, false, false, false, true});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  const std::string runtime = desktop.env().at("XDG_RUNTIME_DIR");
  // The nested sway runs as whoever owns the runtime folder (sway refuses to run as root).
  struct stat owner {};
  ASSERT_EQ(::stat(runtime.c_str(), &owner), 0);
  std::vector<std::string> as;
  if (::getuid() == 0) {
    as = {"setpriv", "--reuid=" + std::to_string(owner.st_uid), "--regid=" + std::to_string(owner.st_gid),
          "--clear-groups", "--"};
  }
  const std::string config = runtime + "/nested-config";
  std::ofstream(config) << "output * bg #000000 solid_color\n";
  ::chmod(config.c_str(), 0644);
  std::vector<std::string> argv = as;
  for (const char* a : {"env", "WLR_BACKENDS=wayland", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c"}) {
    argv.push_back(a);
  }
  argv.push_back(config);
  auto sockets = [&] {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(runtime)) out.insert(e.path().filename().string());
    return out;
  };
  const std::set<std::string> before = sockets();
  desktop.spawn(argv);
  std::string display, ipc;
  ASSERT_TRUE(waitFor([&] {
    for (const std::string& name : sockets()) {
      if (before.count(name)) continue;
      if (name.starts_with("wayland-") && !name.ends_with(".lock")) display = name;
      if (name.starts_with("sway-ipc")) ipc = runtime + "/" + name;
    }
    return !display.empty() && !ipc.empty();
  }, 10)) << "the nested sway did not start";
  const std::map<std::string, std::string> nested{{"WAYLAND_DISPLAY", display}, {"SWAYSOCK", ipc}};
  ASSERT_TRUE(waitFor([&] { return desktop.run({"swaymsg", "-t", "get_outputs"}, 5, nested).out.find("WL-1") !=
                                   std::string::npos; }, 10));

  Session session(desktop, kWidth, kHeight);
  auto shotOf = [&](const std::string& output) {
    const std::string path = session.dir() + "/" + output + ".ppm";
    if (desktop.run({"grim", "-t", "ppm", "-o", output, path}, 20, nested).status != 0) return Shot{};
    const std::string data = readFile(path);
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3) return Shot{};
    return Shot{w, h, data.substr(static_cast<size_t>(used) + 1)};
  };
  session.writeState({{"state", "active"}, {"step", "an output goes"}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}, {"WATCHPANE_OUTPUT", "WL-2"}, {"WAYLAND_DISPLAY", display},
                 {"SWAYSOCK", ipc}});
  ASSERT_TRUE(session.waitReady()) << session.errors();
  EXPECT_TRUE(waitFor([&] { return overlayOn(shotOf("WL-1")); }, 5)) << "no overlay on the only output";

  ASSERT_EQ(desktop.run({"swaymsg", "create_output"}, 10, nested).status, 0);
  EXPECT_TRUE(waitFor([&] { return overlayOn(shotOf("WL-2")); }, 5)) << "the panels did not go to the output named";
  EXPECT_TRUE(waitFor([&] { return !overlayOn(shotOf("WL-1")); }, 5)) << "the panels stayed on the first output too";

  // The output's window in the outer sway closes, and with it the output.
  ASSERT_EQ(desktop.run({"swaymsg", "[title=\"WL-2\"]", "kill"}).status, 0);
  ASSERT_TRUE(waitFor([&] { return desktop.run({"swaymsg", "-t", "get_outputs"}, 5, nested).out.find("WL-2") ==
                                   std::string::npos; }, 5)) << "the nested output did not go";
  const double went = now();
  EXPECT_TRUE(waitFor([&] { return overlayOn(shotOf("WL-1")); }, 5))
      << "the panels did not come back to the remaining output";
  std::cout << "on the remaining output " << (now() - went) * 1000 << " ms after the other went (screenshots included)\n";
  EXPECT_TRUE(session.running());
  session.stop();
  EXPECT_EQ(session.errors(), "");
}

// An output at scale 2: the layout is in logical units (720 x 450 here), the pixels twice as
// many each way, and the panels are drawn at that density, not magnified.
TEST(WaylandOverlayScaleTest, PanelsFollowTheOutputsLogicalLayoutAndAreDrawnAtItsScale) {
  if (!swayDesktop()) GTEST_SKIP() << "sway is not installed";
  testsupport::DesktopHarness desktop(testsupport::DesktopOptions{kWidth, kHeight, false, false, false, false, true});
  ASSERT_TRUE(desktop.ok()) << desktop.error();
  ASSERT_EQ(desktop.run({"swaymsg", "output", "HEADLESS-1", "scale", "2"}).status, 0);
  Session session(desktop, kWidth, kHeight);
  session.writeState({{"state", "active"}, {"step", "scaled"}});
  session.start({{"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}});
  ASSERT_TRUE(session.waitReady());
  // The output's scale reaches a surface after its first frame: the panels are drawn again at
  // it, which a loaded machine may take a while to show.
  auto edgeRamp = [](const Shot& shot) {
    int ramp = 0;
    for (int x = 2 * 108 - 6; x < 2 * 108 + 6; ++x) {
      const auto p = shot.at(x, 2 * (10 + 19));
      if (p.g > 45 && p.g < 130) ++ramp;
    }
    return ramp;
  };
  Shot s;
  waitFor([&] {
    s = grimShot(desktop, session.dir());
    return s.width == kWidth && s.height == kHeight && edgeRamp(s) <= 3;
  }, 5);
  ASSERT_EQ(s.width, kWidth);
  ASSERT_EQ(s.height, kHeight);
  for (auto [x, y] : {std::pair{1, 450}, {kWidth - 2, 450}, {720, 1}, {720, kHeight - 2}}) {
    EXPECT_TRUE(isAccent(s.at(x, y))) << "no glow at " << x << "," << y;
  }
  // The 520-point pill centred on 720 logical units: pixels 200 to 1240, from 20 down to 96.
  EXPECT_TRUE(isAccent(s.at(2 * (100 + 8 + 3), 2 * (10 + 19)))) << "no badge";
  const Shot::Pixel fill = s.at(720, 2 * 13);
  EXPECT_LT(fill.r, 30);
  EXPECT_LT(fill.g, 45);
  EXPECT_FALSE(isAccent(s.at(190, 2 * 29))) << "the pill reaches past its left end";
  // Drawn at twice the density: the badge's edge goes from outside to inside within two
  // pixels, as sharp as at scale 1, rather than over four.
  EXPECT_LE(edgeRamp(s), 3) << "the badge's edge is blurred: drawn at scale 1 and magnified";
  // ... and not in blocks of two by two: along a row through the badge's letter and the step
  // text, neighbouring pixels of one pair differ here and there.
  int split = 0;
  for (int x = 200; x < 500; x += 2) {
    if (!same(s.at(x, 2 * (10 + 19)), s.at(x + 1, 2 * (10 + 19)))) ++split;
  }
  EXPECT_GE(split, 5) << "every pixel comes in pairs: drawn at scale 1 and magnified";
}

}  // namespace
}  // namespace overlaydesktop
