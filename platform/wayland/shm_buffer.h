#pragma once
// A shared-memory pixel buffer the compositor reads a surface's pixels from: ARGB8888
// premultiplied, which is Cairo's ARGB32 on this little-endian layout. The buffer is busy from
// the commit that shows it until the compositor releases it.
#include <cstdint>
#include <memory>

struct wl_shm;
struct wl_buffer;

namespace platform::wayland_impl {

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

 private:
  ShmBuffer() = default;
  wl_buffer* buffer_ = nullptr;
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  bool busy_ = false;
};

}  // namespace platform::wayland_impl
