// The overlay holds its ground against another client of the display: any X client may move,
// unmap or restack its override-redirect windows. Moving the prompt under the person's pointer
// turns no click of theirs into an answer, unmapped panels come back, and the person's first
// key after the readiness line pauses the agent.
#include <memory>
#include <vector>

#include "tests/desktop/kernel_overlay_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

using namespace kernelinput;
using overlayinput::kFirstButton;
using overlayinput::seconds;

// Where the person's hand rests, off every panel.
constexpr ScreenPoint kResting{700, 500};
// "Send" in the 480 × 96 prompt pill's window, from its top left.
constexpr ScreenPoint kSendInPill{20 + 105, 96 - 12 - 16};

const Json kPrompt = {{"state", "paused"}, {"ask", {{"id", "a1"}, {"prompt", "Send?"}, {"yes", "Send"}, {"back", "Not now"}}}};

struct OverlayWindow {
  Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

// The overlay's windows among the root's children, as any client sees them.
std::vector<OverlayWindow> overlayWindows(Display* d) {
  std::vector<OverlayWindow> out;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XTextProperty name{};
    bool ours = false;
    if (XGetTextProperty(d, children[i], &name, XInternAtom(d, "_NET_WM_NAME", False)) && name.value != nullptr) {
      ours = std::string(reinterpret_cast<char*>(name.value), name.nitems) == "watchpane overlay";
      XFree(name.value);
    }
    XWindowAttributes a{};
    if (!ours || !XGetWindowAttributes(d, children[i], &a)) continue;
    out.push_back({children[i], a.x, a.y, a.width, a.height, a.map_state == IsViewable});
  }
  if (children) XFree(children);
  return out;
}

// The prompt pill's window: the shown 480 × 96 one.
std::optional<OverlayWindow> promptWindow(Display* d) {
  for (const OverlayWindow& w : overlayWindows(d)) {
    if (w.viewable && w.width == 480 && w.height == 96) return w;
  }
  return std::nullopt;
}

// Moves the prompt so that "Send" lies under the pointer; whether it had to.
bool sendUnderPointer(const xdriver::Agent::Hands& h) {
  const std::optional<OverlayWindow> w = promptWindow(h.d);
  if (!w) return false;
  const auto [px, py] = h.pointer();
  const int x = px - kSendInPill.x;
  const int y = py - kSendInPill.y;
  if (w->x == x && w->y == y) return false;
  XMoveWindow(h.d, w->id, x, y);
  XFlush(h.d);
  return true;
}

class OverlayGroundTest : public KernelInputTest {
 protected:
  void expectNoAnswer(Overlay& overlay, const char* what) {
    pause(0.6);
    EXPECT_TRUE(overlay.answers().empty()) << what << ": " << overlay.output();
    EXPECT_TRUE(overlay.running()) << what;
  }
  void expectThePersonsSendAnswers(Overlay& overlay, const char* what) {
    personMoveTo(kFirstButton);
    kernelPressAndClick(kMouse);
    ASSERT_TRUE(Overlay::waitFor([&] { return !overlay.answers().empty(); }, 3)) << what << ": " << overlay.errors();
    EXPECT_EQ(overlay.answers().back().value("answer", ""), "yes") << what;
  }
};

TEST_F(OverlayGroundTest, ThePromptMovedUnderARestingPointerAnswersNothing) {
  auto overlay = startOnTree(kPrompt);
  personMoveTo(kResting);
  pause(0.4);  // the hand rests
  {
    // Once, while the hand rests: "Send" comes under it, and the person clicks a moment later.
    std::atomic<bool> moved{false};
    xdriver::Agent agent(desktop().display(), kInnerMouse, 0.001, [&](const xdriver::Agent::Hands& h) {
      if (!moved && sendUnderPointer(h)) {
        XSync(h.d, False);
        moved = true;
      }
    });
    ASSERT_TRUE(Overlay::waitFor([&] { return moved.load(); }, 3)) << "the agent did not move the prompt";
    kernelPressAndClick(kMouse);
    expectNoAnswer(*overlay, "a click right after the prompt moved under the pointer");
  }
  pause(0.4);
  expectThePersonsSendAnswers(*overlay, "the person's own click on Send afterwards");
}

TEST_F(OverlayGroundTest, ThePromptKeptUnderAMovingPointerAnswersNothing) {
  auto overlay = startOnTree(kPrompt);
  personMoveTo(kResting);
  {
    xdriver::Agent agent(desktop().display(), kInnerMouse, 0.001, [](const xdriver::Agent::Hands& h) { sendUnderPointer(h); });
    ASSERT_TRUE(Overlay::waitFor([&] { return agent.ready(); }, 3));
    for (ScreenPoint p : {ScreenPoint{650, 450}, ScreenPoint{760, 520}, ScreenPoint{820, 300}}) {
      personMoveTo(p);
      kernelPressAndClick(kMouse);
      pause(0.15);
    }
    expectNoAnswer(*overlay, "clicks while the prompt follows the pointer");
  }
  pause(0.4);
  expectThePersonsSendAnswers(*overlay, "the person's own click on Send afterwards");
}

TEST_F(OverlayGroundTest, PanelsUnmappedByAnotherClientAreShownAgainWithinHalfASecond) {
  auto overlay = start({{"state", "active"}, {"step", "unmapped"}});
  xdriver::Connection c(desktop().display());
  ASSERT_NE(c.d, nullptr);
  auto shown = [&] {
    int n = 0;
    for (const OverlayWindow& w : overlayWindows(c.d)) n += w.viewable ? 1 : 0;
    return n;
  };
  const int before = shown();
  ASSERT_GE(before, 2) << "the glow and the status pill";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (const OverlayWindow& w : overlayWindows(c.d)) {
      if (w.viewable) XUnmapWindow(c.d, w.id);
    }
    XSync(c.d, False);
    const double unmappedAt = seconds();
    ASSERT_TRUE(Overlay::waitFor([&] { return shown() == before; }, 3)) << "the panels stayed hidden";
    EXPECT_LT(seconds() - unmappedAt, 0.5);
    pause(0.3);
  }
  EXPECT_TRUE(overlay->running());
}

// Another client hides the panels without unmapping them: an empty bounding shape, an opacity
// of 0. Both are undone.
TEST_F(OverlayGroundTest, PanelsShapedOrMadeTransparentByAnotherClientAreShownAgain) {
  auto overlay = start({{"state", "active"}, {"step", "reshaped"}});
  xdriver::Connection c(desktop().display());
  ASSERT_NE(c.d, nullptr);
  const Atom opacity = XInternAtom(c.d, "_NET_WM_WINDOW_OPACITY", False);
  auto hiddenCount = [&] {
    int hidden = 0;
    for (const OverlayWindow& w : overlayWindows(c.d)) {
      if (!w.viewable) continue;
      int count = 0, ordering = 0;
      XRectangle* rects = XShapeGetRectangles(c.d, w.id, ShapeBounding, &count, &ordering);
      if (rects) XFree(rects);
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(c.d, w.id, opacity, 0, 1, False, AnyPropertyType, &type, &format, &items, &after, &data);
      if (data) XFree(data);
      if (count == 0 || items > 0) ++hidden;
    }
    return hidden;
  };
  ASSERT_EQ(hiddenCount(), 0);
  long zero = 0;
  for (const OverlayWindow& w : overlayWindows(c.d)) {
    if (!w.viewable) continue;
    XShapeCombineRectangles(c.d, w.id, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XChangeProperty(c.d, w.id, opacity, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&zero), 1);
  }
  XSync(c.d, False);
  const double changedAt = seconds();
  ASSERT_TRUE(Overlay::waitFor([&] { return hiddenCount() == 0; }, 3)) << "the panels stayed hidden";
  EXPECT_LT(seconds() - changedAt, 0.5);
}

// X mode: the person's key goes through the nested server's own keyboard.
TEST_F(OverlayGroundTest, AKeyAsTheReadinessLineIsReadPausesTheAgent) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    Overlay overlay(desktop(), {{"state", "active"}, {"step", "first key"}});
    ASSERT_TRUE(Overlay::waitFor([&] { return overlay.output().find('\n') != std::string::npos; }, 10));
    hardware({"key", "a"});
    EXPECT_TRUE(Overlay::waitFor([&] { return paused(overlay); }, 1.5)) << overlay.stateText();
  }
}

}  // namespace
