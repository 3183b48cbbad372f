#include "platform/wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>

namespace platform::wayland_impl {

namespace {

void released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->setBusy(false); }
const wl_buffer_listener kBufferListener{released};

}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, int width, int height) {
  if (shm == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  const int stride = width * 4;
  const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
  const int fd = ::memfd_create("watchpane-panel", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    return nullptr;
  }
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<ShmBuffer> b(new ShmBuffer());
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
  b->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  ::close(fd);
  b->data_ = static_cast<unsigned char*>(map);
  b->size_ = size;
  b->width_ = width;
  b->height_ = height;
  b->stride_ = stride;
  wl_buffer_add_listener(b->buffer_, &kBufferListener, b.get());
  return b;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (data_) ::munmap(data_, size_);
}

}  // namespace platform::wayland_impl
