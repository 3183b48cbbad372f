#include "platform/wayland/idle_signal.h"

#include <wayland-client.h>

#include "wayland/ext-idle-notify-v1-client.h"
#include "wayland/kde-idle-client.h"

namespace platform::wayland_impl {

namespace {

// Short, so that the end of an input burst is known to within this much.
constexpr uint32_t kTimeoutMs = 100;

void extIdled(void* data, ext_idle_notification_v1*) { static_cast<IdleSignal*>(data)->idled(); }
void extResumed(void* data, ext_idle_notification_v1*) { static_cast<IdleSignal*>(data)->resumed(); }
const ext_idle_notification_v1_listener kExtListener{extIdled, extResumed};

void kdeIdle(void* data, org_kde_kwin_idle_timeout*) { static_cast<IdleSignal*>(data)->idled(); }
void kdeResumed(void* data, org_kde_kwin_idle_timeout*) { static_cast<IdleSignal*>(data)->resumed(); }
const org_kde_kwin_idle_timeout_listener kKdeListener{kdeIdle, kdeResumed};

}  // namespace

IdleSignal::IdleSignal(std::shared_ptr<WaylandConnection> wl, Clock& clock)
    : wl_(std::move(wl)), clock_(clock), timeline_(kTimeoutMs / 1000.0) {}

std::unique_ptr<IdleSignal> IdleSignal::create(std::shared_ptr<WaylandConnection> wl, Clock& clock) {
  if (!wl || wl->seat() == nullptr) return nullptr;
  if (wl->idleNotifier() == nullptr && wl->kdeIdle() == nullptr) return nullptr;
  std::unique_ptr<IdleSignal> s(new IdleSignal(wl, clock));
  if (wl->idleNotifier() != nullptr &&
      ext_idle_notifier_v1_get_version(wl->idleNotifier()) >= EXT_IDLE_NOTIFIER_V1_GET_INPUT_IDLE_NOTIFICATION_SINCE_VERSION) {
    // Input alone: an idle inhibitor (a playing video, or any client that asks) changes nothing.
    s->protocol_ = "ext-idle-notify-v1 (input)";
    s->ext_ = ext_idle_notifier_v1_get_input_idle_notification(wl->idleNotifier(), kTimeoutMs, wl->seat());
    ext_idle_notification_v1_add_listener(s->ext_, &kExtListener, s.get());
  } else if (wl->idleNotifier() != nullptr) {
    // An idle inhibitor keeps this one from going idle: input then seems to go on, and a hold
    // lasts as long as the inhibitor.
    s->protocol_ = "ext-idle-notify-v1";
    s->ext_ = ext_idle_notifier_v1_get_idle_notification(wl->idleNotifier(), kTimeoutMs, wl->seat());
    ext_idle_notification_v1_add_listener(s->ext_, &kExtListener, s.get());
  } else {
    // An idle inhibitor silences this one altogether on wlroots: input is then not seen.
    s->protocol_ = "org_kde_kwin_idle";
    s->kde_ = org_kde_kwin_idle_get_idle_timeout(wl->kdeIdle(), wl->seat(), kTimeoutMs);
    org_kde_kwin_idle_timeout_add_listener(s->kde_, &kKdeListener, s.get());
  }
  wl->flush();
  return s;
}

IdleSignal::~IdleSignal() {
  if (ext_) ext_idle_notification_v1_destroy(ext_);
  if (kde_) org_kde_kwin_idle_timeout_release(kde_);
}

void IdleSignal::idled() { timeline_.idled(clock_.absoluteTime()); }
void IdleSignal::resumed() { timeline_.resumed(clock_.absoluteTime()); }

double IdleSignal::secondsSinceInput(double unknown) {
  // Notices already sent are taken in before answering.
  wl_->dispatch(0);
  return timeline_.secondsSinceInput(clock_.absoluteTime(), unknown);
}

}  // namespace platform::wayland_impl
