// Without XInput2 the overlay has no tap and answers "how long since the person's input?" from
// the screen saver's idle time. A library preloaded into the overlay takes XInput2 away; the
// program itself is not told anything. The idle time cannot tell the person's input from a
// synthesised one, so here even a synthetic move holds the run, which the tap never lets happen.
#include "tests/desktop/input_overlay_fixture.h"
#include "tests/desktop/overlay_session.h"

namespace {

using overlayinput::Json;
using overlayinput::OverlayInputTest;
using overlaydesktop::Session;
using overlaydesktop::waitFor;

class IdleFallbackTest : public OverlayInputTest {
 protected:
  // The environment that starts the overlay without XInput2.
  std::map<std::string, std::string> withoutXInput() {
    return {{"LD_PRELOAD", overlaydesktop::noXInputPreload(desktop())}, {"KOVA_OVERLAY_MAX_SILENCE_SEC", "60"}};
  }

  std::unique_ptr<Session> startWithoutXInput(const Json& state) {
    auto session = std::make_unique<Session>(desktop(), 1440, 900);
    session->writeState(state);
    session->start(withoutXInput());
    EXPECT_TRUE(session->waitReady()) << "no readiness line";
    // Past the start-up grace, so that input from now on counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return session;
  }
};

const Json kActive = {{"state", "active"}, {"step", "Typing"}, {"idle_settle_sec", 0.15}, {"hold_countdown_sec", 1}};

TEST_F(IdleFallbackTest, WithoutInputTheRunStaysActive) {
  auto session = startWithoutXInput(kActive);
  const std::string written = session->stateText();
  // Longer than a settle and a whole countdown: a hold would have shown by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  EXPECT_TRUE(session->running());
  EXPECT_EQ(session->stateText(), written);
}

TEST_F(IdleFallbackTest, InputOfAnySourcePausesAndTheCountdownResumes) {
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"hardware-like move", [this] { hardware({"mousemove_relative", "--", "40", "30"}); }},
      {"synthetic move", [this] { synthetic({"mousemove_relative", "--", "40", "30"}); }},
      {"synthetic key", [this] { synthetic({"key", "a"}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = startWithoutXInput(kActive);
    c.act();

    bool paused = false;
    std::vector<Json> seen;  // each distinct countdown_remaining, in order
    const bool resumed = waitFor(
        [&] {
          Json s = session->state();
          if (!s.is_object()) return false;
          if (s.value("state", "") == "paused" && s.value("paused_by", "") == "human_hold") paused = true;
          if (s.contains("countdown_remaining") && (seen.empty() || seen.back() != s["countdown_remaining"])) {
            seen.push_back(s["countdown_remaining"]);
          }
          return s.value("state", "") == "active" && s.value("resumed_after_hold", false);
        },
        6);
    ASSERT_TRUE(resumed) << session->stateText();
    EXPECT_TRUE(paused);
    EXPECT_EQ(seen, (std::vector<Json>{nullptr, 1, 0}));
    EXPECT_FALSE(session->state().contains("paused_by"));
    EXPECT_TRUE(session->running());
  }
}

}  // namespace
