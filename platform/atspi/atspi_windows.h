#pragma once
// An application's AT-SPI frames matched to the top-level windows the session lists: their
// stacking order, the main and active window, and activation through the window manager.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atspi/atspi_node.h"
#include "platform/atspi/desktop_windows.h"

namespace platform::linux_impl {

// A top-level client window of the application's process, as the session lists it.
struct ClientWindow {
  DesktopWindows::WindowId window = 0;
  std::string title;
  std::optional<Rect> frame;
  size_t stackIndex = 0;  // bottom first
};

struct WindowMatch {
  std::shared_ptr<AtspiNode> frame;
  std::optional<ClientWindow> client;
};

// The role as the programs see it: a plain container at the top of an application (Qt's
// top-level widget) is a window like a frame.
Answer<uint32_t> roleOf(AtspiNode& node);

class AtspiWindows {
 public:
  explicit AtspiWindows(std::shared_ptr<DesktopWindows> desktop) : desktop_(std::move(desktop)) {}
  DesktopWindows& desktop() { return *desktop_; }

  // The application's windows, topmost first; windows without a counterpart last.
  std::vector<WindowMatch> windowsOf(AtspiNode& app, ReadError& error);
  // The active window when the application is frontmost, else its topmost window.
  std::optional<WindowMatch> mainWindow(AtspiNode& app);
  // False when nothing could be asked.
  bool activateFrame(AtspiNode& frame);
  bool activateTopWindowOf(pid_t pid);
  bool activate(DesktopWindows::WindowId w);

 private:
  std::vector<ClientWindow> clientWindowsOf(pid_t pid);
  static std::optional<ClientWindow> matchClient(AtspiNode& frame, const std::vector<ClientWindow>& clients);

  std::shared_ptr<DesktopWindows> desktop_;
  DesktopWindows::WindowId lastActivated_ = 0;
  double lastActivatedAt_ = 0;
};

}  // namespace platform::linux_impl
