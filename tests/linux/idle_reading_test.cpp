// One idle reading answers every event type the monitor asks about in the same moment.
#include <gtest/gtest.h>

#include "platform/linux/idle_reading.h"

namespace {

using platform::linux_impl::IdleReading;

TEST(IdleReading, OneRequestServesTheAsksOfOneMomentAndAgesWithTheClock) {
  IdleReading reading;
  int requests = 0;
  const auto read = [&] {
    ++requests;
    return 2.0;
  };
  for (int type = 0; type < 9; ++type) EXPECT_DOUBLE_EQ(reading.seconds(100.0, read), 2.0);
  EXPECT_EQ(requests, 1);
  EXPECT_NEAR(reading.seconds(100.002, read), 2.002, 1e-9);
  EXPECT_EQ(requests, 1);
  reading.seconds(100.0 + 2 * IdleReading::freshSec, read);  // the next tick asks again
  EXPECT_EQ(requests, 2);
  reading.seconds(99.0, read);  // a clock that went back is not trusted
  EXPECT_EQ(requests, 3);
}

}  // namespace
