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

  virtual void setOpaque(bool opaque) = 0;
  virtual bool isOpaque() const = 0;
  virtual void setBackgroundColor(Color c) = 0;
  virtual Color backgroundColor() const = 0;
  virtual void setLevel(int level) = 0;
  virtual int level() const = 0;
  virtual void setSharingType(int type) = 0;
  virtual int sharingType() const = 0;
  virtual void setIgnoresMouseEvents(bool ignores) = 0;
  virtual bool ignoresMouseEvents() const = 0;
  virtual void setHidesOnDeactivate(bool hides) = 0;
  virtual bool hidesOnDeactivate() const = 0;
  virtual void setHasShadow(bool shadow) = 0;
  virtual bool hasShadow() const = 0;
  virtual void setAlphaValue(double alpha) = 0;
  virtual double alphaValue() const = 0;
  virtual void setCollectionBehavior(unsigned behavior) = 0;
  virtual unsigned collectionBehavior() const = 0;

  virtual void setContentView(std::shared_ptr<View> view) = 0;
  virtual View* contentView() const = 0;

  virtual void orderFrontRegardless() = 0;
  virtual void orderOut() = 0;
  virtual void setFrame(Rect frame, bool display) = 0;
  virtual void setFrameOrigin(Point origin) = 0;
  virtual Rect frame() const = 0;
  virtual bool isVisible() const = 0;

  // Identity used by AppEvent::windowId.
  const void* windowId() const { return this; }
};

}  // namespace platform
