#pragma once
// A shared-memory pixel buffer the compositor reads a surface's pixels from: ARGB8888
// premultiplied, which is Cairo's ARGB32 on this little-endian layout. The buffer is busy from
// the commit that shows it until the compositor releases it.
#include <cstdint>
#include <memory>
#include <optional>

struct wl_shm;
struct wl_buffer;

namespace platform::wayland_impl {

struct Strip {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A ring layout along a panel's edges: strips `depth` points deep on a width x height panel
// drawn at `scale`.
struct Strips {
  int depth = 0;
  int width = 0;
  int height = 0;
  int scale = 1;
  friend bool operator==(const Strips&, const Strips&) = default;
};

class ShmBuffer {
 public:
  // Nothing when the memory cannot be had.
  static std::unique_ptr<ShmBuffer> create(wl_shm* shm, int width, int height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  wl_buffer* buffer() const { return buffer_; }
  unsigned char* data() const { return data_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }
  bool busy() const { return busy_; }
  void setBusy(bool busy) { busy_ = busy; }
  // The ring layout the buffer was last painted with: everything outside its strips is
  // transparent. Nothing when it holds something else.
  const std::optional<Strips>& holds() const { return holds_; }
  void setHolds(std::optional<Strips> layout) { holds_ = layout; }

 private:
  ShmBuffer() = default;
  wl_buffer* buffer_ = nullptr;
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  bool busy_ = false;
  std::optional<Strips> holds_;
};

}  // namespace platform::wayland_impl
