#include <string>
#include <vector>

#include "tests/x11/input_desktop.h"

namespace {

using inputtest::InputDesktopTest;
using platform::linux_impl::PanelWindowInfo;

// A panel window where the application would put one: override-redirect, announced to the
// input service before it is mapped.
class PanelClickTest : public InputDesktopTest {
 protected:
  void SetUp() override {
    InputDesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Display* dpy = d().x->display();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x336699;
    panel = XCreateWindow(dpy, d().x->root(), 100, 100, 200, 100, 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel, &attributes);
    d().x->panelForWindow = [this](Window w) -> std::optional<PanelWindowInfo> {
      if (w == panel) return PanelWindowInfo{&panelId, 100};
      if (w == quietPanel && w != 0) return PanelWindowInfo{&quietPanelId, 50};
      return std::nullopt;
    };
    d().x->panelWindowCreated(panel);
    XMapRaised(dpy, panel);
    XSync(dpy, False);
    d().x->appEvents.clear();
  }
  void TearDown() override {
    for (Window w : {panel, quietPanel}) {
      if (w != 0) XDestroyWindow(d().x->display(), w);
    }
    if (d().x) XSync(d().x->display(), False);
    if (d().x) d().x->panelForWindow = nullptr;
  }

  // The clicks one action yields, closed by a left click on the panel from the same path.
  std::vector<platform::AppEvent> clicksOf(bool hardwareLike, const std::vector<std::string>& args) {
    auto act = hardwareLike ? &inputtest::InputDesktop::hardware : &inputtest::InputDesktop::synthetic;
    d().x->appEvents.clear();
    EXPECT_EQ((d().*act)(args).status, 0);
    EXPECT_EQ((d().*act)({"mousemove", "290", "190", "click", "1"}).status, 0);
    auto closing = [&] {
      return !d().x->appEvents.empty() && d().x->appEvents.back().locationInWindow == platform::Point{190, 10};
    };
    EXPECT_TRUE(d().pumpUntil(closing)) << "the closing click never arrived";
    std::vector<platform::AppEvent> clicks(d().x->appEvents.begin(), d().x->appEvents.end());
    if (closing()) clicks.pop_back();
    return clicks;
  }

  Window panel = 0;
  int panelId = 0;
  Window quietPanel = 0;  // one the application does not announce
  int quietPanelId = 0;
};

TEST_F(PanelClickTest, ALeftPressBecomesAClickWithItsSource) {
  for (bool hardwareLike : {true, false}) {
    SCOPED_TRACE(hardwareLike ? "hardware-like" : "XTEST");
    auto clicks = clicksOf(hardwareLike, {"mousemove", "150", "130", "click", "1"});
    ASSERT_EQ(clicks.size(), 1u);
    const auto& click = clicks[0];
    EXPECT_EQ(click.kind, platform::AppEvent::Kind::LeftMouseDown);
    EXPECT_EQ(click.windowId, &panelId);
    // 50 from the left, 30 from the top of a window 100 high.
    EXPECT_EQ(click.locationInWindow, (platform::Point{50, 70}));
    ASSERT_TRUE(click.origin.has_value());
    EXPECT_EQ(click.origin->provenance, hardwareLike ? platform::Provenance::Person : platform::Provenance::Software);
  }
}

TEST_F(PanelClickTest, OtherButtonsTheWheelAndClicksElsewhereAreNoClicks) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"right button", {"mousemove", "150", "130", "click", "3"}},
      {"middle button", {"mousemove", "150", "130", "click", "2"}},
      {"wheel", {"mousemove", "150", "130", "click", "4", "click", "5"}},
      {"outside the panel", {"mousemove", "50", "50", "click", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(clicksOf(true, c.args).empty());
  }
}

}  // namespace

namespace {

TEST_F(PanelClickTest, APanelSeenCreatedOnTheRootIsWatchedToo) {
  Display* dpy = d().x->display();
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  quietPanel = XCreateWindow(dpy, d().x->root(), 600, 400, 100, 50, 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect, &attributes);
  XMapRaised(dpy, quietPanel);
  XSync(dpy, False);
  // The run loop reads the creation before anything can be clicked.
  d().x->dispatchPending();
  XSync(dpy, False);
  auto clicks = clicksOf(true, {"mousemove", "610", "440", "click", "1"});
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].windowId, &quietPanelId);
  EXPECT_EQ(clicks[0].locationInWindow, (platform::Point{10, 10}));
  EXPECT_EQ(clicks[0].origin->provenance, platform::Provenance::Person);
}

}  // namespace
