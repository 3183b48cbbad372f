#pragma once
// Overlay surfaces: what the overlay needs of a window. A surface lies above every window the
// person can see on the first output, on every workspace, never takes the keyboard focus and
// stays out of the window cycle. It lets clicks through to the windows below or takes them; it
// shows its view tree, recorded as a draw list and drawn by the desktop; it is shown or hidden,
// and drawn at an alpha. Anything another program does to it (moves, hides, restacks it or
// changes its properties) is undone by the desktop and remembered: clicks right after such a
// change were not aimed at it.
#include <memory>
#include <string>

#include "platform/geometry.h"
#include "platform/view.h"

namespace platform {

class Panel {
 public:
  virtual ~Panel() = default;

  // true (the default): clicks on the surface reach whatever lies below it; false: its views
  // take them.
  virtual void setClickThrough(bool through) { clickThrough_ = through; }
  bool clickThrough() const { return clickThrough_; }
  // 0 to 1; at 0 nothing of the surface is seen while everything else about it goes on.
  virtual void setAlpha(double alpha) { alpha_ = alpha; }
  double alpha() const { return alpha_; }
  // A soft shadow around what the surface draws.
  virtual void setShadow(bool shadow) { shadow_ = shadow; }
  bool hasShadow() const { return shadow_; }

  // The surface shows its content view tree; a desktop that draws it also overrides this.
  virtual void setContentView(std::shared_ptr<View> view) {
    if (content_) content_->setWindowForTree(nullptr);
    content_ = std::move(view);
    if (content_) content_->setWindowForTree(this);
  }
  View* contentView() const { return content_.get(); }

  // Shows the surface above every window, or puts it back there when anything has come above
  // it since; never lowers it. The overlay asks this every tick of the surfaces it shows.
  virtual void showOnTop() = 0;
  virtual void hide() = 0;
  // Places the surface (desktop coordinates, points) and draws what changed in it.
  virtual void setFrame(Rect frame) = 0;
  // Moves it, keeping its size.
  virtual void setOrigin(Point origin) = 0;
  virtual Rect frame() const = 0;
  // Whether the person can see it: shown, on screen, and nothing of another program's windows
  // above it that it is meant to lie above. Asked by the readiness check.
  virtual bool isShown() const = 0;
  // Absolute time of the last change another program made to the surface (moved, hid,
  // restacked it, changed its properties); 0 when none.
  virtual double changedByOthersAt() const { return 0; }

  // Identity used by AppEvent::windowId.
  const void* windowId() const { return this; }

 private:
  bool clickThrough_ = true;
  bool shadow_ = false;
  double alpha_ = 1;
  std::shared_ptr<View> content_;
};

// Delivers a left-button press to the deepest view under the point of a surface that takes
// clicks; other events are not mouseDown. Returns the exit status a handler asked for.
HandlerExit dispatchMouseEvent(Panel& panel, const AppEvent& event);

}  // namespace platform
