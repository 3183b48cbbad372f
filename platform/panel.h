#pragma once
// Borderless, non-activating panels that hold a view tree.
#include <memory>

#include "platform/color.h"
#include "platform/geometry.h"
#include "platform/view.h"

namespace platform {

inline constexpr unsigned kStyleMaskNonactivatingPanel = 128;
inline constexpr int kBackingStoreBuffered = 2;

class Panel {
 public:
  virtual ~Panel() = default;

  // Settings the panel keeps; a desktop overrides those that change what is on screen.
  virtual void setOpaque(bool opaque) { opaque_ = opaque; }
  virtual bool isOpaque() const { return opaque_; }
  virtual void setBackgroundColor(Color c) { background_ = c; }
  virtual Color backgroundColor() const { return background_; }
  virtual void setLevel(int level) { level_ = level; }
  virtual int level() const { return level_; }
  virtual void setSharingType(int type) { sharing_ = type; }
  virtual int sharingType() const { return sharing_; }
  virtual void setIgnoresMouseEvents(bool ignores) { ignoresMouse_ = ignores; }
  virtual bool ignoresMouseEvents() const { return ignoresMouse_; }
  virtual void setHidesOnDeactivate(bool hides) { hidesOnDeactivate_ = hides; }
  virtual bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
  virtual void setHasShadow(bool shadow) { shadow_ = shadow; }
  virtual bool hasShadow() const { return shadow_; }
  virtual void setAlphaValue(double alpha) { alpha_ = alpha; }
  virtual double alphaValue() const { return alpha_; }
  virtual void setCollectionBehavior(unsigned behavior) { behavior_ = behavior; }
  virtual unsigned collectionBehavior() const { return behavior_; }

  // The panel holds its content view tree; a desktop that draws it also overrides this.
  virtual void setContentView(std::shared_ptr<View> view) {
    if (content_) content_->setWindowForTree(nullptr);
    content_ = std::move(view);
    if (content_) content_->setWindowForTree(this);
  }
  View* contentView() const { return content_.get(); }

  virtual void orderFrontRegardless() = 0;
  virtual void orderOut() = 0;
  virtual void setFrame(Rect frame, bool display) = 0;
  virtual void setFrameOrigin(Point origin) = 0;
  virtual Rect frame() const = 0;
  virtual bool isVisible() const = 0;

  // Identity used by AppEvent::windowId.
  const void* windowId() const { return this; }

 private:
  bool opaque_ = true;
  Color background_ = Color::white();
  int level_ = 0;
  int sharing_ = 1;
  bool ignoresMouse_ = false;
  bool hidesOnDeactivate_ = true;  // a panel's default
  bool shadow_ = true;
  double alpha_ = 1;
  unsigned behavior_ = 0;
  std::shared_ptr<View> content_;
};

// Delivers a left-button press to the deepest view under the point of a panel that takes mouse
// events; other events are not mouseDown. Returns the exit status a handler asked for.
HandlerExit dispatchMouseEvent(Panel& panel, const AppEvent& event);

}  // namespace platform
