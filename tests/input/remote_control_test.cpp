#include "watchpane/input/remote_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_desktop.h"

namespace {

using platform::InputOrigin;
using platform::fake::FakeRemoteRelays;
using watchpane::input::isPersonsInput;
using watchpane::input::isRemoteControlSource;
using watchpane::input::RemoteControl;

constexpr int64_t kRelayPid = 4242;

TEST(RemoteControlCheck, AsksOncePerProcessAndKeepsEveryVerdict) {
  FakeRemoteRelays relays;
  relays.relays[kRelayPid] = {"x11vnc", "test"};
  RemoteControl remote;
  struct {
    int64_t pid;
    bool expected;
    bool asked;
  } cases[] = {
      {kRelayPid, true, true},
      {777, false, true},
      {0, false, false},   // no process: never asked
      {-1, false, false},
  };
  for (const auto& c : cases) {
    relays.asked.clear();
    EXPECT_EQ(isRemoteControlSource(relays, remote, c.pid), c.expected) << c.pid;
    EXPECT_EQ(relays.asked, c.asked ? std::vector<int64_t>{c.pid} : std::vector<int64_t>{}) << c.pid;
    ASSERT_EQ(remote.verdicts.count(c.pid), 1u);
  }
  // A second question is answered from the kept verdict, even after the relay went away or a
  // process reused the id: the verdict lives as long as this program.
  relays.relays.clear();
  relays.relays[777] = {"x0vncserver", "test"};
  relays.asked.clear();
  EXPECT_TRUE(isRemoteControlSource(relays, remote, kRelayPid));
  EXPECT_FALSE(isRemoteControlSource(relays, remote, 777));
  EXPECT_TRUE(relays.asked.empty());
}

TEST(PersonsInput, EachProvenanceAsThePartsTakeIt) {
  FakeRemoteRelays relays;
  relays.relays[kRelayPid] = {"x11vnc", "test"};
  RemoteControl remote;
  struct {
    const char* what;
    InputOrigin origin;
    bool counts;
  } cases[] = {
      {"a device of the machine", InputOrigin::person("test"), true},
      {"the display's own remote devices", InputOrigin::remotePerson("Xvnc", "test"), true},
      {"sent by a trusted relay", InputOrigin::software("test", kRelayPid), true},
      {"sent by another process", InputOrigin::software("test", 777), false},
      {"synthetic, no sender named", InputOrigin::software("test"), false},
      {"unknown", InputOrigin::unknown("test"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isPersonsInput(relays, remote, c.origin, "input"), c.counts) << c.what;
}

}  // namespace
