#include "watchpane/input/remote_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace {

using platform::fake::FakeCodeSigning;
using platform::fake::SecCall;
using watchpane::input::isRemoteControlSource;
using watchpane::input::makeRemoteControl;
using watchpane::input::RemoteControl;

const std::string kAppleAgents =
    "anchor apple and (identifier \"com.apple.screensharing.daemon\" or identifier "
    "\"com.apple.screensharing.agent\" or identifier \"com.apple.RemoteDesktopAgent\")";
const std::string kJumpConnect =
    "identifier \"com.p5sys.jump.connect\" and anchor apple generic and certificate "
    "1[field.1.2.840.113635.100.6.2.6] and certificate leaf[field.1.2.840.113635.100.6.1.13] and "
    "certificate leaf[subject.OU] = \"2HCKV38EEC\"";

std::string textName(const std::string& text) {
  if (text == kAppleAgents) return "apple";
  if (text == kJumpConnect) return "jump";
  return "other text";
}

// The Security calls as short words: "guest <pid>", "requirement <text>", "check <pid> <text>".
std::vector<std::string> describe(const std::vector<SecCall>& calls) {
  std::vector<std::string> out;
  for (const SecCall& c : calls) {
    if (c.op == "guest") out.push_back("guest " + std::to_string(c.pid));
    else if (c.op == "requirement") out.push_back("requirement " + textName(c.text));
    else out.push_back(c.op + " " + std::to_string(c.pid) + " " + textName(c.text));
  }
  return out;
}

TEST(RemoteControlRequirements, AreTheTwoTextsVerbatimInOrder) {
  RemoteControl remote = makeRemoteControl();
  EXPECT_EQ(remote.requirements[0].size(), 153u);
  EXPECT_EQ(remote.requirements[1].size(), 212u);
  EXPECT_EQ(remote.requirements[0], kAppleAgents);
  EXPECT_EQ(remote.requirements[1], kJumpConnect);
  EXPECT_TRUE(remote.verdicts.empty());
}

struct Case {
  const char* name;
  int64_t pid;
  std::vector<std::string> satisfies;  // absent process when it holds "absent"
  bool firstUncompilable;
  bool expected;
  std::vector<std::string> calls;
};

class RemoteControlCheck : public testing::TestWithParam<Case> {};

TEST_P(RemoteControlCheck, AsksSecurityInOrderAndStoresTheVerdict) {
  const Case& c = GetParam();
  FakeCodeSigning signing;
  RemoteControl remote = makeRemoteControl();
  bool absent = c.satisfies.size() == 1 && c.satisfies[0] == "absent";
  if (!absent) {
    auto& identity = signing.identities[c.pid];
    for (const std::string& which : c.satisfies) identity.insert(which == "apple" ? kAppleAgents : kJumpConnect);
  }
  if (c.firstUncompilable) signing.uncompilable.insert(kAppleAgents);

  EXPECT_EQ(isRemoteControlSource(signing, remote, c.pid), c.expected);
  EXPECT_EQ(describe(signing.calls), c.calls);
  ASSERT_EQ(remote.verdicts.count(c.pid), 1u);
  EXPECT_EQ(remote.verdicts.at(c.pid), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, RemoteControlCheck,
    testing::Values(
        Case{"AppleScreenSharing", 501, {"apple"}, false, true, {"guest 501", "requirement apple", "check 501 apple"}},
        Case{"BothSatisfiedStopsAtFirst", 502, {"apple", "jump"}, false, true,
             {"guest 502", "requirement apple", "check 502 apple"}},
        Case{"JumpDesktopConnect", 503, {"jump"}, false, true,
             {"guest 503", "requirement apple", "check 503 apple", "requirement jump", "check 503 jump"}},
        Case{"OtherTeamOrAutomationAgent", 504, {}, false, false,
             {"guest 504", "requirement apple", "check 504 apple", "requirement jump", "check 504 jump"}},
        Case{"ExitedProcess", 505, {"absent"}, false, false, {"guest 505"}},
        Case{"UncompilableTextPassedOver", 506, {"jump"}, true, true,
             {"guest 506", "requirement apple", "requirement jump", "check 506 jump"}},
        Case{"UncompilableTextNotSatisfiedBySkipping", 507, {"apple"}, true, false,
             {"guest 507", "requirement apple", "requirement jump", "check 507 jump"}},
        Case{"PidZero", 0, {"apple"}, false, false, {}},
        Case{"NegativePid", -1, {"apple"}, false, false, {}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(RemoteControlCache, SecondQuestionMakesNoSecurityCall) {
  for (bool agent : {true, false}) {
    FakeCodeSigning signing;
    RemoteControl remote = makeRemoteControl();
    if (agent) signing.identities[700] = {kAppleAgents};
    ASSERT_EQ(isRemoteControlSource(signing, remote, 700), agent);
    size_t callsAfterFirst = signing.calls.size();

    // The process changes identity (or appears): the first answer still stands.
    if (agent) signing.identities.erase(700);
    else signing.identities[700] = {kAppleAgents};
    EXPECT_EQ(isRemoteControlSource(signing, remote, 700), agent) << "agent " << agent;
    EXPECT_EQ(signing.calls.size(), callsAfterFirst) << "agent " << agent;
  }
}

TEST(RemoteControlCache, KeepsOneEntryPerPid) {
  FakeCodeSigning signing;
  RemoteControl remote = makeRemoteControl();
  signing.identities[10] = {kJumpConnect};
  signing.identities[11] = {};
  for (int64_t pid : {10, 11, 10, 11, 0, 0}) isRemoteControlSource(signing, remote, pid);
  EXPECT_EQ(remote.verdicts, (std::map<int64_t, bool>{{0, false}, {10, true}, {11, false}}));
  EXPECT_EQ(std::count_if(signing.calls.begin(), signing.calls.end(), [](const SecCall& c) { return c.op == "guest"; }), 2);
}

}  // namespace
