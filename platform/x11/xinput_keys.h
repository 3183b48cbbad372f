#pragma once
// Keyboard events posted to one process through XTEST (toolkits ignore keys sent with
// XSendEvent), and only while that process holds the keyboard: its window has the focus, or its
// open menu holds the keyboard grab. No other application may receive the key.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <sys/types.h>

#include <X11/X.h>

#include "platform/input.h"
#include "platform/x11/x_connection.h"

namespace platform::linux_impl {

// The X key symbol of a key.
unsigned long keySymFor(Key key);

class XKeyPoster {
 public:
  explicit XKeyPoster(std::shared_ptr<XConnection> x);

  bool available() const { return available_; }
  // The key goes through XTEST, so it comes back as software input like any other poster's.
  bool postKey(pid_t pid, Key key, bool down);

  // Whether a key sent now would reach that process and no other.
  bool processHoldsKeyboard(pid_t pid);

 private:
  std::optional<pid_t> windowPid(Window window);
  // The process of the focused window, looking up from the focus to the top-level window.
  std::optional<pid_t> focusPid();
  bool openMenuHoldsKeyboard(pid_t pid);

  std::shared_ptr<XConnection> x_;
  bool available_ = false;
  std::set<unsigned> pressed_;  // key codes this process pressed and has not released yet
};

}  // namespace platform::linux_impl
