// X panels in a Wayland session: a click counts only when X and the session's input side both
// take it for the person's.
#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"
#include "platform/wayland/session_clicks.h"

namespace platform::wayland_impl {
namespace {

TEST(SessionClicksTest, AClickIsThePersonsOnlyWhenBothSidesSaySo) {
  const InputOrigin person = InputOrigin::person("test");
  const InputOrigin none = InputOrigin::software("test");
  struct Case {
    InputOrigin x;        // what X said of the click
    InputOrigin session;  // what the session's input side vouches for
    Provenance want;
  };
  for (const Case& c : {Case{person, person, Provenance::Person}, Case{person, none, Provenance::Software},
                        Case{none, person, Provenance::Software}, Case{none, none, Provenance::Software}}) {
    fake::FakeClock clock;
    fake::FakeInput input(clock);
    auto inner = std::make_unique<fake::FakeApplication>(clock, input);
    fake::FakeApplication& x = *inner;
    auto app = vouchClicksBySession(std::move(inner), [&] { return c.session; });
    auto panel = app->createPanel("status", {0, 0, 100, 40});
    x.queueLeftMouseDown(clock.absoluteTime(), *panel, {10, 10}, c.x);
    auto got = app->nextEventUntilDate(clock.absoluteTime() + 1);
    ASSERT_TRUE(got && got->origin);
    EXPECT_EQ(got->origin->provenance, c.want) << describeOrigin(c.x) << " / " << describeOrigin(c.session);
  }
}

}  // namespace
}  // namespace platform::wayland_impl
