// X panels in a Wayland session: a click counts only when X and the session's input side both
// take it for the person's.
#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"
#include "platform/wayland/session_clicks.h"

namespace platform::wayland_impl {
namespace {

TEST(SessionClicksTest, AClickIsThePersonsOnlyWhenBothSidesSaySo) {
  struct Case {
    int64_t x;        // what X said of the click's source
    int64_t session;  // what the session's input side vouches for
    int64_t want;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, -1, -1}, Case{-1, 0, -1}, Case{-1, -1, -1}}) {
    fake::FakeClock clock;
    fake::FakeInput input(clock);
    auto inner = std::make_unique<fake::FakeApplication>(clock, input);
    fake::FakeApplication& x = *inner;
    auto app = vouchClicksBySession(std::move(inner), [&] { return c.session; });
    auto panel = app->createPanel("status", {0, 0, 100, 40});
    InputEvent e;
    e.type = eventtype::LeftMouseDown;
    e.sourceUnixProcessId = c.x;
    x.queueLeftMouseDown(clock.absoluteTime(), *panel, {10, 10}, e);
    auto got = app->nextEventUntilDate(clock.absoluteTime() + 1);
    ASSERT_TRUE(got && got->cgEvent);
    EXPECT_EQ(got->cgEvent->sourceUnixProcessId, c.want) << c.x << " " << c.session;
  }
}

}  // namespace
}  // namespace platform::wayland_impl
