#include "common/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Trace, ASinkTakesEveryLineAndTurnsTracingOn) {
  std::vector<std::string> lines;
  common::setTraceSink([&](std::string_view area, std::string_view text) {
    lines.push_back(std::string(area) + "|" + std::string(text));
  });
  EXPECT_TRUE(common::tracing());
  common::trace("input", "person: kernel device");
  common::setTraceSink(nullptr);
  common::trace("input", "after the sink is gone");
  EXPECT_EQ(lines, std::vector<std::string>{"input|person: kernel device"});
}

}  // namespace
