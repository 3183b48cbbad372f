#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <vector>

#include "tests/x11/input_desktop.h"

namespace {

using inputtest::InputDesktopTest;

constexpr pid_t kTargetPid = 424242;
constexpr pid_t kOtherPid = 434343;

struct Received {
  Window window;
  int type;  // KeyPress or KeyRelease
  unsigned keycode;
};

// Two application windows of two processes (by their _NET_WM_PID), watched for keys.
class KeyPostingTest : public InputDesktopTest {
 protected:
  void SetUp() override {
    InputDesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    dpy = d().x->display();
    target = makeWindow(kTargetPid, 0);
    other = makeWindow(kOtherPid, 400);
    if (!handlerAdded_) {
      handlerAdded_ = true;
      d().x->addHandler([](XEvent& e) {
        if (e.type == KeyPress || e.type == KeyRelease) received_.push_back({e.xkey.window, e.type, e.xkey.keycode});
        return false;
      });
    }
    received_.clear();
    escape = XKeysymToKeycode(dpy, XK_Escape);
  }
  void TearDown() override {
    for (Window w : {target, other}) {
      if (w != 0) XDestroyWindow(dpy, w);
    }
    if (dpy != nullptr) XSync(dpy, False);
  }

  Window makeWindow(pid_t pid, int x) {
    Window w = XCreateSimpleWindow(dpy, d().x->root(), x, 0, 300, 200, 0, 0, 0xffffff);
    unsigned long value = static_cast<unsigned long>(pid);
    XChangeProperty(dpy, w, d().x->atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XSelectInput(dpy, w, KeyPressMask | KeyReleaseMask);
    XMapWindow(dpy, w);
    XSync(dpy, False);
    return w;
  }
  void focus(Window w) {
    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
    XSync(dpy, False);
  }
  bool post(pid_t pid, bool keyDown) { return d().input->postKey(pid, platform::Key::Escape, keyDown); }
  // Keys received until the other window's closing key, posted to its own process.
  std::vector<Received> receivedUntilClosing() {
    post(kOtherPid, true);
    post(kOtherPid, false);
    auto closed = [&] {
      return !received_.empty() && received_.back().window == other && received_.back().type == KeyRelease;
    };
    EXPECT_TRUE(d().pumpUntil(closed));
    std::vector<Received> out = received_;
    received_.clear();
    return out;
  }

  Display* dpy = nullptr;
  Window target = 0;
  Window other = 0;
  unsigned escape = 0;
  static inline std::vector<Received> received_;
  static inline bool handlerAdded_ = false;
};

TEST_F(KeyPostingTest, KeysReachTheFocusedProcess) {
  focus(target);
  post(kTargetPid, true);
  post(kTargetPid, false);
  ASSERT_TRUE(d().pumpUntil([&] { return received_.size() >= 2; }));
  ASSERT_EQ(received_.size(), 2u);
  EXPECT_EQ(received_[0].window, target);
  EXPECT_EQ(received_[0].type, KeyPress);
  EXPECT_EQ(received_[0].keycode, escape);
  EXPECT_EQ(received_[1].type, KeyRelease);
}

TEST_F(KeyPostingTest, NothingIsPostedWhileAnotherProcessHasTheFocus) {
  focus(other);
  post(kTargetPid, true);
  post(kTargetPid, false);
  auto keys = receivedUntilClosing();
  // Only the closing key, which went to its own process.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].window, other);
  EXPECT_EQ(keys[0].type, KeyPress);
}

TEST_F(KeyPostingTest, AKeyPressedIsReleasedEvenAfterTheFocusMoved) {
  focus(target);
  post(kTargetPid, true);
  ASSERT_TRUE(d().pumpUntil([&] { return received_.size() == 1; }));
  focus(other);
  post(kTargetPid, false);
  ASSERT_TRUE(d().pumpUntil([&] { return received_.size() == 2; }));
  EXPECT_EQ(received_[1].type, KeyRelease);
  EXPECT_EQ(received_[1].keycode, escape);
}

TEST_F(KeyPostingTest, AnOpenMenuHoldingTheKeyboardGetsTheKey) {
  // The target's menu: a mapped override-redirect window of its process, holding the keyboard
  // grab from the target's own connection, while another process's window has the focus.
  Display* app = XOpenDisplay(d().desktop().display().c_str());
  ASSERT_NE(app, nullptr);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  Window menu = XCreateWindow(app, DefaultRootWindow(app), 50, 50, 120, 80, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect, &attributes);
  unsigned long value = kTargetPid;
  XChangeProperty(app, menu, XInternAtom(app, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&value), 1);
  XSelectInput(app, menu, KeyPressMask);
  XMapRaised(app, menu);
  XSync(app, False);
  focus(other);

  // Shown but not holding the keyboard: nothing.
  post(kTargetPid, true);
  post(kTargetPid, false);
  XSync(dpy, False);
  XSync(app, False);
  EXPECT_EQ(XPending(app), 0);

  ASSERT_EQ(XGrabKeyboard(app, menu, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XSync(app, False);
  post(kTargetPid, true);
  post(kTargetPid, false);
  XSync(dpy, False);
  XEvent e;
  bool got = false;
  for (int i = 0; i < 100 && !got; ++i) {
    while (XPending(app) > 0) {
      XNextEvent(app, &e);
      got = got || (e.type == KeyPress && e.xkey.keycode == escape);
    }
    if (!got) usleep(10000);
  }
  EXPECT_TRUE(got);
  XUngrabKeyboard(app, CurrentTime);
  XCloseDisplay(app);
  EXPECT_EQ(receivedUntilClosing().size(), 2u);  // the focused window got nothing of it
}

}  // namespace
