#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"
#include "watchpane/core/state_file_reader.h"

namespace {

TEST(StateFileReader, ParsesAgainOnlyWhenTheFileChanged) {
  platform::fake::FakeDesktop desk;
  watchpane::StateFileReader reader;
  const std::string path = "/s.json";
  auto state = [&] { return common::stringMember(reader.read(desk.files, path, desk.clock.absoluteTime()), "state").value_or("(none)"); };

  EXPECT_EQ(state(), "(none)");  // missing
  desk.files.put(path, R"({"state":"active"})");
  EXPECT_EQ(state(), "active");
  const int reads = desk.files.reads;
  EXPECT_EQ(state(), "active");
  EXPECT_EQ(desk.files.reads, reads);  // untouched: the last parse

  struct Change {
    const char* what;
    std::function<void()> make;
    std::string expected;
  };
  const std::vector<Change> changes = {
      // Replaced by a file of the same size at the same moment: another inode.
      {"rewritten", [&] { desk.files.put(path, R"({"state":"paused"})", desk.files.modificationDate(path)); },
       "paused"},
      {"touched", [&] { desk.files.setModificationDate(path, desk.clock.wallTime() + 1); }, "paused"},
      {"written by the overlay", [&] { desk.files.writeAtomically(path, R"({"state":"done"})"); }, "done"},
      {"removed", [&] { desk.files.remove(path); }, "(none)"},
      {"back", [&] { desk.files.put(path, R"({"state":"active"})"); }, "active"},
  };
  for (const Change& c : changes) {
    c.make();
    const int before = desk.files.reads;
    EXPECT_EQ(state(), c.expected) << c.what;
    EXPECT_EQ(desk.files.reads, before + 1) << c.what;
  }
  // Two writes in place within one step of the file system's clock leave the stamp as it was: the
  // next parse comes within a second.
  desk.files.put(path, R"({"state":"active"})");
  EXPECT_EQ(state(), "active");
  desk.files.overwriteInPlace(path, R"({"state":"paused"})");
  EXPECT_EQ(state(), "active");
  desk.clock.advance(watchpane::files::FileWatch::kFullReadEverySec);
  EXPECT_EQ(state(), "paused");

  // Another path is another file.
  desk.files.put("/other.json", R"({"state":"paused"})");
  EXPECT_EQ(common::stringMember(reader.read(desk.files, "/other.json", desk.clock.absoluteTime()), "state"), "paused");
}

}  // namespace
