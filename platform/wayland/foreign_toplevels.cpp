#include "platform/wayland/foreign_toplevels.h"

#include <algorithm>

#include <wayland-client.h>

#include "wayland/ext-foreign-toplevel-list-v1-client.h"
#include "wayland/wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace platform::wayland_impl {

namespace {

// One window and the compositor's handle of it.
template <typename Handle>
struct Entry {
  Handle* handle = nullptr;
  void* owner = nullptr;  // the list that keeps it
  Toplevel toplevel;
  bool closed = false;
};

// What both protocols share: the entries, their ids and the order of activation.
template <typename Handle>
class ToplevelBook {
 public:
  Entry<Handle>& add(Handle* handle) {
    auto e = std::make_unique<Entry<Handle>>();
    e->handle = handle;
    e->toplevel.id = ++lastId_;
    entries_.push_back(std::move(e));
    return *entries_.back();
  }
  void setActivated(Entry<Handle>& e, bool on) {
    if (on && !e.toplevel.activated) e.toplevel.activatedAt = ++lastActivation_;
    e.toplevel.activated = on;
  }
  // Closed windows go with their handles.
  template <typename Destroy>
  void sweep(Destroy destroy) {
    std::erase_if(entries_, [&](const std::unique_ptr<Entry<Handle>>& e) {
      if (e->closed) destroy(e->handle);
      return e->closed;
    });
  }
  std::vector<Toplevel> list() const {
    std::vector<Toplevel> out;
    for (const auto& e : entries_) out.push_back(e->toplevel);
    return out;
  }
  Entry<Handle>* find(uint64_t id) {
    for (auto& e : entries_) {
      if (e->toplevel.id == id) return e.get();
    }
    return nullptr;
  }
  std::vector<std::unique_ptr<Entry<Handle>>>& entries() { return entries_; }

 private:
  std::vector<std::unique_ptr<Entry<Handle>>> entries_;
  uint64_t lastId_ = 0;
  uint64_t lastActivation_ = 0;
};

// ---- wlroots' foreign-toplevel management --------------------------------------------------

class WlrToplevels : public ForeignToplevels {
 public:
  WlrToplevels(std::shared_ptr<WaylandConnection> wl, zwlr_foreign_toplevel_manager_v1* manager)
      : wl_(std::move(wl)), manager_(manager) {
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &kManagerListener, this);
    // The windows, then what each says of itself.
    wl_->roundtrip();
  }
  ~WlrToplevels() override {
    for (auto& e : book_.entries()) zwlr_foreign_toplevel_handle_v1_destroy(e->handle);
    // The compositor answers stop with finished, which this process may no longer wait for:
    // the proxy goes now, and libwayland drops what still comes for it.
    if (manager_ != nullptr) {
      zwlr_foreign_toplevel_manager_v1_stop(manager_);
      zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    }
    wl_->flush();
  }
  const char* protocol() const override { return "wlr-foreign-toplevel-management"; }
  bool manages() const override { return true; }
  std::vector<Toplevel> list() override {
    wl_->roundtrip();
    book_.sweep([](zwlr_foreign_toplevel_handle_v1* h) { zwlr_foreign_toplevel_handle_v1_destroy(h); });
    return book_.list();
  }
  bool activate(uint64_t id) override {
    auto* e = book_.find(id);
    if (e == nullptr || e->closed || wl_->seat() == nullptr) return false;
    if (e->toplevel.minimized) zwlr_foreign_toplevel_handle_v1_unset_minimized(e->handle);
    zwlr_foreign_toplevel_handle_v1_activate(e->handle, wl_->seat());
    wl_->flush();
    return true;
  }

 private:
  static WlrToplevels& self(void* data) { return *static_cast<WlrToplevels*>(data); }
  static Entry<zwlr_foreign_toplevel_handle_v1>& entry(void* data) {
    return *static_cast<Entry<zwlr_foreign_toplevel_handle_v1>*>(data);
  }

  static void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    auto& e = self(data).book_.add(handle);
    e.owner = data;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, &e);
  }
  static void onFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self(data).manager_ = nullptr;
  }
  static void onTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    entry(data).toplevel.title = title != nullptr ? title : "";
  }
  static void onAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    entry(data).toplevel.appId = appId != nullptr ? appId : "";
  }
  static void onOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void onState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto& e = entry(data);
    bool activated = false;
    bool minimized = false;
    const auto* s = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
      activated = activated || s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
      minimized = minimized || s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
    }
    e.toplevel.minimized = minimized;
    self(e.owner).book_.setActivated(e, activated);
  }
  static void onDone(void*, zwlr_foreign_toplevel_handle_v1*) {}
  static void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*) { entry(data).closed = true; }
  static void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

  static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener{onToplevel, onFinished};
  static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener{
      onTitle, onAppId, onOutput, onOutput, onState, onDone, onClosed, onParent};

  std::shared_ptr<WaylandConnection> wl_;
  zwlr_foreign_toplevel_manager_v1* manager_;
  ToplevelBook<zwlr_foreign_toplevel_handle_v1> book_;
};

// ---- the foreign-toplevel list: titles and app ids only ------------------------------------

class ExtToplevels : public ForeignToplevels {
 public:
  ExtToplevels(std::shared_ptr<WaylandConnection> wl, ext_foreign_toplevel_list_v1* list)
      : wl_(std::move(wl)), list_(list) {
    ext_foreign_toplevel_list_v1_add_listener(list_, &kListListener, this);
    wl_->roundtrip();
  }
  ~ExtToplevels() override {
    for (auto& e : book_.entries()) ext_foreign_toplevel_handle_v1_destroy(e->handle);
    if (list_ != nullptr) ext_foreign_toplevel_list_v1_destroy(list_);
    wl_->flush();
  }
  const char* protocol() const override { return "ext-foreign-toplevel-list"; }
  bool manages() const override { return false; }
  std::vector<Toplevel> list() override {
    wl_->roundtrip();
    book_.sweep([](ext_foreign_toplevel_handle_v1* h) { ext_foreign_toplevel_handle_v1_destroy(h); });
    return book_.list();
  }
  bool activate(uint64_t) override { return false; }

 private:
  static ExtToplevels& self(void* data) { return *static_cast<ExtToplevels*>(data); }
  static Entry<ext_foreign_toplevel_handle_v1>& entry(void* data) {
    return *static_cast<Entry<ext_foreign_toplevel_handle_v1>*>(data);
  }
  static void onToplevel(void* data, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* handle) {
    auto& e = self(data).book_.add(handle);
    ext_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, &e);
  }
  static void onFinished(void* data, ext_foreign_toplevel_list_v1* list) {
    ext_foreign_toplevel_list_v1_destroy(list);
    self(data).list_ = nullptr;
  }
  static void onClosed(void* data, ext_foreign_toplevel_handle_v1*) { entry(data).closed = true; }
  static void onDone(void*, ext_foreign_toplevel_handle_v1*) {}
  static void onTitle(void* data, ext_foreign_toplevel_handle_v1*, const char* title) {
    entry(data).toplevel.title = title != nullptr ? title : "";
  }
  static void onAppId(void* data, ext_foreign_toplevel_handle_v1*, const char* appId) {
    entry(data).toplevel.appId = appId != nullptr ? appId : "";
  }
  static void onIdentifier(void*, ext_foreign_toplevel_handle_v1*, const char*) {}

  static constexpr ext_foreign_toplevel_list_v1_listener kListListener{onToplevel, onFinished};
  static constexpr ext_foreign_toplevel_handle_v1_listener kHandleListener{onClosed, onDone, onTitle, onAppId,
                                                                          onIdentifier};

  std::shared_ptr<WaylandConnection> wl_;
  ext_foreign_toplevel_list_v1* list_;
  ToplevelBook<ext_foreign_toplevel_handle_v1> book_;
};

}  // namespace

const char* ForeignToplevels::offered(const WaylandConnection& wl) {
  if (wl.offer(zwlr_foreign_toplevel_manager_v1_interface.name).name != 0) return "wlr-foreign-toplevel-management";
  if (wl.offer(ext_foreign_toplevel_list_v1_interface.name).name != 0) return "ext-foreign-toplevel-list";
  return nullptr;
}

std::unique_ptr<ForeignToplevels> ForeignToplevels::bind(std::shared_ptr<WaylandConnection> wl) {
  if (!wl) return nullptr;
  if (auto o = wl->offer(zwlr_foreign_toplevel_manager_v1_interface.name); o.name != 0) {
    auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(wl->registry(), o.name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(o.version, 3u)));
    return std::make_unique<WlrToplevels>(std::move(wl), manager);
  }
  if (auto o = wl->offer(ext_foreign_toplevel_list_v1_interface.name); o.name != 0) {
    auto* list = static_cast<ext_foreign_toplevel_list_v1*>(
        wl_registry_bind(wl->registry(), o.name, &ext_foreign_toplevel_list_v1_interface, 1));
    return std::make_unique<ExtToplevels>(std::move(wl), list);
  }
  return nullptr;
}

}  // namespace platform::wayland_impl
