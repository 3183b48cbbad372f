// The reader of the kernel's devices on a tree of FIFOs: devices opened and classed, records
// read and timed, devices followed as they come and go, presses kept for the clicks they back.
#include <gtest/gtest.h>

#include <optional>

#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <vector>

#include "platform/events.h"
#include "platform/evdev/kernel_input.h"
#include "tests/support/input_tree.h"
#include "tests/support/wait.h"

namespace {

using K = platform::InputKind;
using platform::linux_impl::KernelDeviceClass;
using platform::linux_impl::KernelEvent;
using platform::linux_impl::KernelInputDevices;
using testsupport::InputTree;

constexpr int kMouse = 0;
constexpr int kKeyboard = 1;
constexpr int kUinput = 2;

class KernelReaderTest : public ::testing::Test {
 protected:
  KernelReaderTest() {
    tree.addDevice(kMouse, InputTree::Kind::Physical);
    tree.addDevice(kKeyboard, InputTree::Kind::Physical);
    tree.addDevice(kUinput, InputTree::Kind::Virtual);
    reader = std::make_unique<KernelInputDevices>(tree.root(), [this] { return now; });
  }

  // Serves the reader until it has handed out count events (or the time is up).
  std::vector<KernelEvent> read(size_t count) {
    std::vector<KernelEvent> out;
    testsupport::waitFor(
        [&] {
          reader->serve(out);
          return out.size() >= count;
        },
        5, std::chrono::milliseconds(1));
    return out;
  }

  InputTree tree;
  double now = 100;
  std::unique_ptr<KernelInputDevices> reader;
};

TEST_F(KernelReaderTest, OpensEveryDeviceAndClassesItFromSysfs) {
  EXPECT_TRUE(reader->active());
  const std::map<std::string, KernelDeviceClass> expected = {{"event0", KernelDeviceClass::Physical},
                                                              {"event1", KernelDeviceClass::Physical},
                                                              {"event2", KernelDeviceClass::Virtual}};
  EXPECT_EQ(reader->openDevices(), expected);
  std::vector<int> fds;
  reader->descriptors(fds);
  EXPECT_EQ(fds.size(), 4u) << "three devices and the watch on their folder";
}

TEST_F(KernelReaderTest, WithoutAnyReadableDeviceTheKernelIsNoAuthority) {
  InputTree empty;
  KernelInputDevices none(empty.root(), [] { return 0.0; });
  EXPECT_FALSE(none.active());
  KernelInputDevices missing(empty.root() + "/absent", [] { return 0.0; });
  EXPECT_FALSE(missing.active());
}

TEST(KernelReaderAuthority, NeedsAPhysicalKeyboardAndPointingDevice) {
  using Can = InputTree::Can;
  using Kind = InputTree::Kind;
  struct Case {
    const char* what;
    std::vector<std::pair<Kind, Can>> devices;
    bool authority;
  } cases[] = {
      {"keyboard and mouse", {{Kind::Physical, Can::Type}, {Kind::Physical, Can::Point}}, true},
      {"one device that types and points", {{Kind::Physical, Can::TypeAndPoint}}, true},
      {"a gamepad only, as desktops let every user read", {{Kind::Physical, Can::Play}}, false},
      {"a keyboard without a pointer", {{Kind::Physical, Can::Type}, {Kind::Physical, Can::Play}}, false},
      {"software keyboard and mouse", {{Kind::Virtual, Can::Type}, {Kind::Virtual, Can::Point}}, false},
  };
  for (const Case& c : cases) {
    InputTree tree;
    for (size_t i = 0; i < c.devices.size(); ++i) tree.addDevice(static_cast<int>(i), c.devices[i].first, "0", c.devices[i].second);
    KernelInputDevices reader(tree.root(), [] { return 0.0; });
    EXPECT_EQ(reader.openDevices().size(), c.devices.size()) << c.what;
    EXPECT_EQ(reader.active(), c.authority) << c.what;
  }
}

TEST(KernelReaderFiles, APlainFileInTheDeviceFolderIsNoDevice) {
  // It would read to its end, count as gone and be read again from the start on the next look.
  InputTree tree;
  tree.addSysfsOnly(0, InputTree::Kind::Physical);
  const input_event press = InputTree::record(EV_KEY, BTN_LEFT, 1);
  const int fd = ::open((tree.root() + "/dev/input/event0").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, &press, sizeof press), static_cast<ssize_t>(sizeof press));
  ::close(fd);
  KernelInputDevices reader(tree.root(), [] { return 0.0; });
  EXPECT_TRUE(reader.openDevices().empty());
  EXPECT_FALSE(reader.active());
}

TEST_F(KernelReaderTest, RecordsAreDecodedWithTheirDevicesSourceAndTimedWhenRead) {
  ASSERT_TRUE(tree.move(kMouse, 3, 0));
  now = 101.25;
  auto out = read(1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, K::PointerMoved);
  EXPECT_EQ(out[0].deltaX, 3);
  EXPECT_FALSE(out[0].software);
  EXPECT_EQ(out[0].readAt, 101.25);

  ASSERT_TRUE(tree.key(kUinput, KEY_A, 1));
  out = read(1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, K::KeyDown);
  EXPECT_TRUE(out[0].software);
}

TEST_F(KernelReaderTest, ARecordSplitAcrossWritesIsPutTogether) {
  const std::vector<input_event> frame = {InputTree::record(EV_REL, REL_Y, 4), InputTree::record(EV_SYN, SYN_REPORT, 0)};
  const auto* bytes = reinterpret_cast<const char*>(frame.data());
  // Part of a record, read, then the rest.
  const int fd = ::open((tree.root() + "/dev/input/event0").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes, 10), 10);
  std::vector<KernelEvent> out;
  reader->serve(out);
  EXPECT_TRUE(out.empty());
  const size_t rest = sizeof(input_event) * 2 - 10;
  ASSERT_EQ(::write(fd, bytes + 10, rest), static_cast<ssize_t>(rest));
  ::close(fd);
  out = read(1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].deltaY, 4);
}

TEST_F(KernelReaderTest, DevicesAreFollowedAsTheyComeAndGo) {
  tree.addDevice(5, InputTree::Kind::Physical);
  std::vector<KernelEvent> out;
  ASSERT_TRUE(testsupport::waitFor([&] {
    reader->serve(out);
    return reader->openDevices().count("event5") == 1;
  }, 5)) << "a device added after start is opened";
  ASSERT_TRUE(tree.key(5, KEY_B, 1));
  out = read(1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0].software);

  tree.removeDevice(kKeyboard);
  EXPECT_TRUE(testsupport::waitFor([&] {
    reader->serve(out);
    return reader->openDevices().count("event1") == 0;
  }, 5)) << "a device gone is closed";
}

TEST_F(KernelReaderTest, AWriterThatGoesAndANewOneAreBothRead) {
  ASSERT_TRUE(tree.move(kMouse, 5, 0));
  ASSERT_EQ(read(1).size(), 1u);
  tree.disconnect(kMouse);
  std::vector<KernelEvent> out;
  reader->serve(out);  // sees the end, opens anew
  ASSERT_TRUE(tree.move(kMouse, 0, 6));
  out = read(1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].deltaY, 6);
}

TEST_F(KernelReaderTest, EachPhysicalLeftPressBacksOneClickWithinItsWindow) {
  ASSERT_TRUE(tree.key(kMouse, BTN_LEFT, 1));
  ASSERT_EQ(read(1).size(), 1u);  // read at 100
  ASSERT_TRUE(tree.key(kUinput, BTN_LEFT, 1));
  ASSERT_EQ(read(1).size(), 1u);  // a software press backs nothing

  EXPECT_FALSE(reader->takeLeftPressNear(100.2, 0.1)) << "too late";
  EXPECT_TRUE(reader->takeLeftPressNear(99.95, 0.1)) << "a press read after the click";
  EXPECT_FALSE(reader->takeLeftPressNear(100.0, 0.1)) << "taken once only";
}

TEST_F(KernelReaderTest, ATapBacksOneClickAtItsLandingOrItsLiftAndASlowTouchNone) {
  // A touchscreen clicks as the finger lands, a touchpad's tap as it lifts: either, once, and
  // only once the lift has come soon enough.
  ASSERT_TRUE(tree.key(kMouse, BTN_TOUCH, 1));
  EXPECT_TRUE(testsupport::waitFor([&] {
    std::vector<KernelEvent> out;
    reader->serve(out);
    return reader->tapPendingNear(100.0, 0.1);
  }, 5)) << "the landing at 100";
  EXPECT_FALSE(reader->takeLeftPressNear(100.0, 0.1)) << "no click before the lift";
  now = 100.2;
  ASSERT_TRUE(tree.key(kMouse, BTN_TOUCH, 0));
  ASSERT_EQ(read(1).size(), 1u);  // lifts at 100.2: a tap
  EXPECT_FALSE(reader->tapPendingNear(100.0, 0.1));
  EXPECT_EQ(reader->leftPressesNear(100.0, 0.1), 1);
  EXPECT_TRUE(reader->takeLeftPressNear(100.0, 0.1)) << "the touchscreen's click at the landing";
  EXPECT_FALSE(reader->takeLeftPressNear(100.25, 0.1)) << "the lift of the same tap";
  EXPECT_EQ(reader->leftPressesNear(100.0, 0.1), 1) << "taken presses are still counted";
  EXPECT_EQ(reader->untakenLeftPressesNear(100.0, 0.1), 0);

  now = 101;
  ASSERT_TRUE(tree.key(kMouse, BTN_TOUCH, 1));
  std::vector<KernelEvent> out;
  testsupport::waitFor([&] {
    reader->serve(out);
    return reader->tapPendingNear(101.0, 0.1);
  }, 5);
  now = 101.5;
  EXPECT_FALSE(reader->tapPendingNear(101.0, 0.1)) << "too long for a tap";
  ASSERT_TRUE(tree.key(kMouse, BTN_TOUCH, 0));
  testsupport::waitFor([&] {
    reader->serve(out);
    return false;
  }, 0.2);
  EXPECT_EQ(reader->leftPressesNear(101.5, 0.6), 0) << "a touch of half a second backs nothing";
}

TEST_F(KernelReaderTest, PhysicalMovesAreKeptForTheClicksTheyLedTo) {
  ASSERT_TRUE(tree.move(kUinput, 5, 0));
  ASSERT_EQ(read(1).size(), 1u);
  EXPECT_FALSE(reader->movedNear(100, 0.1)) << "a software device is no hand";
  now = 100.5;
  ASSERT_TRUE(tree.move(kMouse, 1, 0));
  ASSERT_EQ(read(1).size(), 1u);
  EXPECT_TRUE(reader->movedNear(100.45, 0.1));
  EXPECT_TRUE(reader->movedNear(100.6, 0.1));
  EXPECT_FALSE(reader->movedNear(100.3, 0.1));
  EXPECT_FALSE(reader->movedNear(100.7, 0.1));
}

TEST_F(KernelReaderTest, HoldingIsAPhysicalDevicesOnly) {
  ASSERT_TRUE(tree.key(kUinput, KEY_DOWN, 1));
  ASSERT_EQ(read(1).size(), 1u);
  EXPECT_FALSE(reader->holding());
  ASSERT_TRUE(tree.key(kKeyboard, KEY_DOWN, 1));
  ASSERT_EQ(read(1).size(), 1u);
  EXPECT_TRUE(reader->holding());
  // A keyboard that goes while a key is down holds nothing any more.
  tree.removeDevice(kKeyboard);
  std::vector<KernelEvent> out;
  EXPECT_TRUE(testsupport::waitFor([&] {
    reader->serve(out);
    return !reader->holding();
  }, 5));
}

}  // namespace
