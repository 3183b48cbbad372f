#include "overlay_fixture.h"
#include "watchpane/display/glow_view.h"
#include "watchpane/core/state_file.h"

namespace coretest {
namespace {

using watchpane::readStateFile;
using watchpane::writeStateFile;

TEST(StateFileRead, AnythingButAnObjectReadsAsEmpty) {
  platform::fake::FakeDesktop desk;
  const std::string path = "/s.json";
  EXPECT_EQ(readStateFile(desk.files, path), common::emptyObject());  // missing
  for (const char* bytes : {"[1,2]", "not json", "", "\"text\"", "{\"a\":1", "null", "{\"a\":\"\xff\"}"}) {
    desk.files.put(path, bytes);
    JsonObject state = readStateFile(desk.files, path);
    EXPECT_TRUE(state.is_object()) << bytes;
    EXPECT_TRUE(state.empty()) << bytes;
  }
  desk.files.put(path, R"({"z":1,"a":{"b":[true,null]},"state":"paused"})");
  EXPECT_EQ(common::writeJson(readStateFile(desk.files, path), common::KeyOrder::AsStored),
            R"({"z":1,"a":{"b":[true,null]},"state":"paused"})");
}

TEST(StateFileRead, AFileLargerThanTheBoundReadsAsEmpty) {
  platform::fake::FakeDesktop desk;
  const std::string path = "/s.json";
  const std::string object = R"({"state":"paused"})";
  const size_t fill = watchpane::kStateFileMaxBytes - object.size();
  desk.files.put(path, object + std::string(fill, ' '));
  EXPECT_EQ(readStateFile(desk.files, path), JsonObject({{"state", "paused"}}));
  desk.files.put(path, object + std::string(fill + 1, ' '));
  EXPECT_EQ(readStateFile(desk.files, path), common::emptyObject());
}

TEST(StateFileRead, AValueNestedFarDeeperThanControllersWriteIsKeptWhole) {
  platform::fake::FakeDesktop desk;
  const std::string path = "/s.json";
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // 1000 levels (the value at 999 under the top-level object): read, and written back unchanged.
  const std::string deep = R"({"state":"active","history":)" + nested(999) + R"(,"mine":"x"})";
  desk.files.put(path, deep);
  JsonObject state = readStateFile(desk.files, path);
  ASSERT_EQ(state["mine"], "x");
  EXPECT_TRUE(writeStateFile(desk.files, state, path));
  EXPECT_EQ(desk.files.contents(path), deep);
  // Beyond the bound it reads as unreadable.
  desk.files.put(path, R"({"history":)" + nested(watchpane::kStateFileMaxDepth) + "}");
  EXPECT_EQ(readStateFile(desk.files, path), common::emptyObject());
}

TEST(StateFileWrite, CompactKeysAsReadFailuresIgnored) {
  platform::fake::FakeDesktop desk;
  const std::string path = "/s.json";
  JsonObject state = common::parseJsonObject(R"({"zeta":"a/b","alpha":[1, 2.5],"mid":{"y":1,"x":2}})").value();
  EXPECT_TRUE(writeStateFile(desk.files, state, path));
  EXPECT_EQ(desk.files.contents(path), R"({"zeta":"a\/b","alpha":[1,2.5],"mid":{"y":1,"x":2}})");

  desk.files.failWrites = true;
  EXPECT_FALSE(writeStateFile(desk.files, JsonObject{{"state", "done"}}, path));
  EXPECT_EQ(desk.files.contents(path), R"({"zeta":"a\/b","alpha":[1,2.5],"mid":{"y":1,"x":2}})");
}

TEST(CloseByPerson, WritesDoneKeepingOtherKeysAndReturnsZero) {
  platform::fake::FakeDesktop desk;
  const std::string path = "/s.json";
  JsonObject state{{"state", "paused"}, {"extra", {1, 2}}, {"step", "Typing"}};
  EXPECT_EQ(watchpane::closeByPerson(desk.files, state, path), 0);
  EXPECT_EQ(desk.files.contents(path),
            R"({"state":"done","extra":[1,2],"step":"closed_by_person","closed_by":"human_close"})");

  desk.files.failWrites = true;
  EXPECT_EQ(watchpane::closeByPerson(desk.files, state, "/other.json"), 0);
  EXPECT_EQ(desk.files.contents("/other.json"), std::nullopt);
}

// Text of the controller's that is not a JSON object is never replaced: no write-back (the
// pause, the close) leaves the controller's bytes lost. A file with nothing in it is written.
TEST(StateFileWrite, NeverReplacesTextThatIsNotAnObject) {
  platform::fake::FakeDesktop desk;
  const std::string path = "/s.json";
  const JsonObject pause{{"state", "paused"}, {"paused_by", "human_hold"}};
  const std::string deep = R"({"history":)" + std::string(watchpane::kStateFileMaxDepth, '[') +
                           std::string(watchpane::kStateFileMaxDepth, ']') + "}";
  for (const std::string& text : {std::string("not json"), std::string("[1,2]"), std::string("\"text\""),
                                  std::string("null"), std::string(R"({"state":"active","mine":)"),
                                  std::string("{\"a\":\"\xff\"}"), deep}) {
    SCOPED_TRACE(text.substr(0, 40));
    desk.files.put(path, text);
    EXPECT_FALSE(writeStateFile(desk.files, pause, path));
    EXPECT_EQ(watchpane::closeByPerson(desk.files, common::emptyObject(), path), 0);
    EXPECT_EQ(desk.files.contents(path), text);
  }
  for (const char* nothing : {"", " \n"}) {
    desk.files.put(path, nothing);
    EXPECT_TRUE(writeStateFile(desk.files, pause, path));
    EXPECT_EQ(desk.files.contents(path), R"({"state":"paused","paused_by":"human_hold"})");
  }
}

class UnparseableFileTest : public OverlayFixture {};

// The person's touch on a file the overlay cannot read: the hold shows, the file is left as the
// controller wrote it, and the pause lands (with the controller's keys) on the first tick that
// finds an object there again.
TEST_F(UnparseableFileTest, TheHoldShowsAndThePauseLandsOnceTheFileIsAnObject) {
  start();
  const std::string torn = R"({"state":"active","mine":{"kept":tr)";
  desk.files.put(kPath, torn);
  touch();
  ASSERT_EQ(tick(), std::nullopt);
  EXPECT_EQ(desk.files.contents(kPath), torn);
  EXPECT_TRUE(overlay->hold.holding);
  EXPECT_EQ(holdLabel(), "Holding\u2026");
  EXPECT_TRUE(overlay->display.panels.glowView->paused);

  putState({{"state", "active"}, {"mine", {{"kept", true}}}});
  ASSERT_EQ(tick(), std::nullopt);
  JsonObject state = fileState();
  EXPECT_EQ(state["state"], "paused");
  EXPECT_EQ(state["paused_by"], "human_hold");
  EXPECT_EQ(state["mine"], JsonObject({{"kept", true}}));
}

class AnswerTest : public OverlayFixture {};

TEST_F(AnswerTest, OneSortedLinePerAskIdForTheWholeRunAfterTheReadinessLine) {
  start();
  ASSERT_EQ(desk.output.unbufferedWrites.size(), 1u);  // the readiness line
  process->personClick.lastPersonClickPoint = {120.9, -3.7};
  watchpane::reportAnswer(*overlay, "ask/1", "yes");
  watchpane::reportAnswer(*overlay, "ask/1", "back");  // a second click on the same prompt
  process->personClick.lastPersonClickPoint = {7, 60.5};
  watchpane::reportAnswer(*overlay, "ask-2", "back");
  watchpane::reportAnswer(*overlay, "ask/1", "back");  // asked again after another: answered once

  const std::vector<std::string> expected = {
      "{\"overlay_ready\":\"visible\"}\n",
      "{\"answer\":\"yes\",\"ask\":\"ask\\/1\",\"x\":120,\"y\":-3}\n",
      "{\"answer\":\"back\",\"ask\":\"ask-2\",\"x\":7,\"y\":60}\n",
  };
  EXPECT_EQ(desk.output.unbufferedWrites, expected);
}

TEST_F(AnswerTest, UnclickedPointAndOutOfRangeCoordinates) {
  start();
  watchpane::reportAnswer(*overlay, "a", "yes");  // no click known: (-1, -1)
  process->personClick.lastPersonClickPoint = {1e300, std::nan("")};
  watchpane::reportAnswer(*overlay, "b", "yes");
  ASSERT_EQ(desk.output.unbufferedWrites.size(), 3u);
  EXPECT_EQ(desk.output.unbufferedWrites[1], "{\"answer\":\"yes\",\"ask\":\"a\",\"x\":-1,\"y\":-1}\n");
  EXPECT_EQ(desk.output.unbufferedWrites[2],
            "{\"answer\":\"yes\",\"ask\":\"b\",\"x\":9223372036854775807,\"y\":0}\n");
}

}  // namespace
}  // namespace coretest
