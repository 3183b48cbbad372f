#include "rowpeek/reader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/json.h"
#include "platform/fake/fake_desktop.h"
#include "rowpeek/reader_output.h"

namespace rowpeek {
namespace {

using platform::Node;
using platform::Rect;
using platform::Role;
using platform::RunningApplication;
using platform::fake::FakeDesktop;
using platform::fake::FakeNode;

constexpr pid_t kWhatsAppPid = 4242;

class ReaderTest : public ::testing::Test {
 protected:
  void whatsAppInFront() {
    desktop.workspace.frontmost = RunningApplication{kWhatsAppPid, "net.whatsapp.WhatsApp", "WhatsApp"};
  }
  std::shared_ptr<FakeNode> app() { return desktop.accessibility.applicationNode(kWhatsAppPid); }
  // The front window with the given frame (none: the frame cannot be read).
  std::shared_ptr<FakeNode> focusedWindow(std::optional<Rect> frame) {
    auto window = desktop.accessibility.newNode("window");
    window->role = Role::Window;
    window->frame = frame;
    app()->frontWindow = window;
    return window;
  }
  std::shared_ptr<FakeNode> row(const std::string& title, Rect frame) {
    auto e = desktop.accessibility.newNode(title);
    e->role = Role::Row;
    e->title = title;
    e->frame = frame;
    return e;
  }
  // A chat grid holding the rows, as a web page shows its chat list.
  static std::shared_ptr<FakeNode> grid(FakeDesktop& d, std::vector<Node> rows) {
    auto g = d.accessibility.newNode("grid");
    g->role = Role::Table;
    g->children = std::move(rows);
    return g;
  }
  std::string run() {
    EXPECT_EQ(runReader(desktop.platform()), 0);
    return desktop.output.printed;
  }
  std::vector<std::string> listedTitles() {
    std::vector<std::string> out;
    auto parsed = common::parseJsonObject(desktop.output.printed);
    if (!parsed) return {"<not JSON>"};
    for (const auto& item : (*parsed)["items"]) out.push_back(item.value("title", ""));
    return out;
  }

  FakeDesktop desktop;
};

TEST_F(ReaderTest, UntrustedRefusesWithoutAskingTheWorkspace) {
  desktop.accessibility.available = platform::Availability::NoService;
  whatsAppInFront();
  EXPECT_EQ(run(), "{\"error\":\"ax_not_trusted\",\"rows\":[]}\n");
  EXPECT_EQ(desktop.workspace.frontmostQueries, 0);
  EXPECT_TRUE(desktop.accessibility.calls.empty());
}

// A desktop that cannot be reached is not an accessibility bus to repair.
TEST_F(ReaderTest, NoDisplayIsToldApartFromNoAccessibilityBus) {
  whatsAppInFront();
  desktop.accessibility.available = platform::Availability::NoDisplay;
  EXPECT_EQ(run(), "{\"error\":\"display_unreachable\",\"rows\":[]}\n");
}

// A walk cut short says so in one added key; a whole walk has none.
TEST_F(ReaderTest, APartialListSaysWhy) {
  struct Case {
    const char* name;
    int rows;
    bool stopped;
    const char* partial;  // nullptr: no key
    double secondsPerElement = 0;  // how long the application takes to answer for each element
  };
  const Case cases[] = {
      {"whole", 10, false, nullptr},
      {"exactly the bound", 2999, false, nullptr},
      {"the element bound", 3100, false, "element_limit"},
      {"the application stopped answering", 10, true, "application_stopped"},
      {"a whole walk, answered slowly", 20, false, nullptr, 0.25},
      {"the time bound", 100, false, "time_limit", 0.25},
      // Stopped is the cause when both hold: the walk ran out of time waiting for it.
      {"stopped and out of time", 100, true, "application_stopped", 0.25},
  };
  for (const auto& c : cases) {
    FakeDesktop d;
    d.accessibility.onRead = [&](const platform::fake::FakeCall& call) {
      if (call.op == "role") d.clock.advance(c.secondsPerElement);
    };
    d.workspace.frontmost = RunningApplication{kWhatsAppPid, "net.whatsapp.WhatsApp", "WhatsApp"};
    auto window = d.accessibility.newNode("window");
    window->role = Role::Window;
    window->stopped = c.stopped;
    std::vector<Node> rows;
    for (int i = 0; i < c.rows; ++i) {
      auto r = d.accessibility.newNode();
      r->role = Role::Row;
      r->title = "Chat " + std::to_string(i);
      rows.push_back(r);
    }
    window->children = rows;
    d.accessibility.applicationNode(kWhatsAppPid)->frontWindow = window;
    EXPECT_EQ(runReader(d.platform()), 0);
    auto parsed = common::parseJsonObject(d.output.printed);
    ASSERT_TRUE(parsed.has_value()) << c.name;
    if (c.partial == nullptr) {
      EXPECT_FALSE(parsed->contains("partial")) << c.name;
    } else {
      EXPECT_EQ(common::stringMember(*parsed, "partial"), c.partial) << c.name;
    }
    if (c.secondsPerElement * c.rows > kWalkTimeLimit) {
      // What was read in the time.
      EXPECT_FALSE((*parsed)["items"].empty()) << c.name;
      EXPECT_LT((*parsed)["items"].size(), static_cast<size_t>(c.rows)) << c.name;
    } else {
      EXPECT_EQ((*parsed)["items"].size(), static_cast<size_t>(std::min(c.rows, 2999))) << c.name;
    }
  }
}

TEST_F(ReaderTest, RefusesWhenWhatsAppIsNotInFront) {
  struct Case {
    const char* name;
    std::optional<RunningApplication> front;
    std::string line;
  };
  const Case cases[] = {
      {"Finder", RunningApplication{10, "com.apple.finder", "Finder"},
       "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"com.apple.finder\",\"rows\":[]}\n"},
      {"letter case differs", RunningApplication{kWhatsAppPid, "net.whatsapp.whatsapp", "WhatsApp"},
       "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"net.whatsapp.whatsapp\",\"rows\":[]}\n"},
      {"no frontmost application", std::nullopt,
       "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"unknown\",\"rows\":[]}\n"},
      {"no bundle identifier", RunningApplication{11, std::nullopt, "tool"},
       "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"unknown\",\"rows\":[]}\n"},
      {"quotation mark and backslash are escaped", RunningApplication{12, "odd\"id\\x", std::nullopt},
       "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"odd\\\"id\\\\x\",\"rows\":[]}\n"},
  };
  for (const auto& c : cases) {
    FakeDesktop d;
    d.workspace.frontmost = c.front;
    EXPECT_EQ(runReader(d.platform()), 0) << c.name;
    EXPECT_EQ(d.output.printed, c.line) << c.name;
    EXPECT_EQ(d.workspace.frontmostQueries, 2) << c.name;  // asked again for the line
    EXPECT_TRUE(d.processes.sleeps.empty()) << c.name;
    auto parsed = common::parseJsonObject(d.output.printed);
    ASSERT_TRUE(parsed.has_value()) << c.name;
    if (c.front && c.front->bundleIdentifier) {
      EXPECT_EQ(common::stringMember(*parsed, "frontmost"), *c.front->bundleIdentifier) << c.name;
    }
  }
}

TEST_F(ReaderTest, LinuxClientsAndBrowsersShowingTheWebClient) {
  struct Case {
    const char* name;
    const char* identifier;
    const char* windowTitle;
    bool read;
    const char* windowInstance = nullptr;  // X: the instance part of the front window's class
    Role role = Role::WebDocument;
  };
  const Case cases[] = {
      {"desktop wrapper", "com.github.xeco23.WasIstLos", "WasIstLos", true},
      {"installed web app", "chrome-hnpfjngllnobngcgfapefoaidbinmjnm-Default", "WhatsApp", true},
      {"browser tab", "Chromium", "(2) WhatsApp", true},
      {"browser, another page", "Chromium", "Notes", false},
      // A page's own title carries no browser suffix: these are other pages.
      {"a page titled like a window", "Chromium", "WhatsApp - Chromium", false},
      {"a search for the name", "Chromium", "WhatsApp - Google Search", false},
      {"a page about the service", "firefox-esr", "WhatsApp - Wikipedia", false},
      {"a lookalike", "firefox-esr", "(3) WhatsApp \u2014 evil", false},
      {"browser without a readable window", "firefox-esr", nullptr, false},
      // On X an installed web app's window has the browser's class: its instance names the app,
      // whatever the page's title, and its window is read as a client's.
      {"installed web app on X", "Chromium", "Chats", true, "crx_hnpfjngllnobngcgfapefoaidbinmjnm", Role::Window},
      {"another web app on X", "Chromium", "Notes", false, "crx_aaaabbbbccccddddeeeeffffgggghhhh"},
      {"a browser window on X", "Chromium", "Notes - Chromium", false, "chromium"},
  };
  for (const auto& c : cases) {
    FakeDesktop d;
    d.workspace.frontmost = RunningApplication{kWhatsAppPid, c.identifier, "client"};
    if (c.windowInstance != nullptr) d.workspace.frontInstance = c.windowInstance;
    if (c.windowTitle != nullptr) {
      // A browser's front window reads as its page's document.
      auto window = d.accessibility.newNode("window");
      window->role = Role::Window;
      window->title = "a browser window";
      auto shown = window;
      if (c.role == Role::WebDocument) {
        window->document = shown = d.accessibility.newNode("page");
        shown->role = c.role;
        auto chat = d.accessibility.newNode("chat");
        chat->role = Role::Row;
        chat->title = "Chat 000";
        shown->children = std::vector<Node>{grid(d, {chat})};
      }
      shown->title = c.windowTitle;
      d.accessibility.applicationNode(kWhatsAppPid)->frontWindow = window;
    }
    EXPECT_EQ(runReader(d.platform()), 0) << c.name;
    if (c.read) {
      // Callers compare the one identifier, whichever client is in front.
      EXPECT_EQ(d.output.printed.rfind("{\"frontmost_bundle\":\"net.whatsapp.WhatsApp\",\"frontmost_verified\":true,", 0),
                0u)
          << c.name << ": " << d.output.printed;
    } else {
      EXPECT_EQ(d.output.printed,
                std::string("{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"") + c.identifier + "\",\"rows\":[]}\n")
          << c.name;
    }
    // Nothing is switched on, so nothing is waited for.
    EXPECT_TRUE(d.processes.sleeps.empty()) << c.name;
  }
}

// A browser's own interface is never walked: its window stands for the chat only through the
// page's document, which the browser may still be building.
TEST_F(ReaderTest, InABrowserOnlyThePagesDocumentIsRead) {
  desktop.workspace.frontmost = RunningApplication{kWhatsAppPid, "Chromium", "Chromium"};
  auto frame = desktop.accessibility.newNode("frame");
  frame->role = Role::Window;
  frame->title = "WhatsApp - Chromium";
  frame->children = std::vector<Node>{row("Reload", Rect{10, 10, 30, 30})};
  app()->frontWindow = frame;
  EXPECT_EQ(run(), "{\"error\":\"whatsapp_window_not_found\",\"rows\":[]}\n");
  EXPECT_EQ(desktop.processes.sleeps, std::vector<uint64_t>(7, 320000));

  // The document, once there, is walked from its own frame.
  auto page = desktop.accessibility.newNode("page");
  page->role = Role::WebDocument;
  page->title = "WhatsApp";
  page->frame = Rect{0, 80, 1200, 720};
  page->children = std::vector<Node>{grid(desktop, {row("Chat 000", Rect{0, 100, 400, 40})})};
  int asked = 0;
  desktop.accessibility.calls.clear();
  desktop.output.printed.clear();
  desktop.processes.sleeps.clear();
  // The page shows up on the third look.
  desktop.accessibility.onRead = [&](const platform::fake::FakeCall& call) {
    if (call.op == "shownDocument" && ++asked == 3) frame->document = page;
  };
  run();
  EXPECT_EQ(listedTitles(), std::vector<std::string>{"Chat 000"});
  EXPECT_EQ(desktop.processes.sleeps, std::vector<uint64_t>(2, 320000));
  auto parsed = common::parseJsonObject(desktop.output.printed);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["items"][0]["y"], 20);
}

// A page that shows no chat list (a narrow window with the conversation open) gives nothing of
// itself, with a reason of its own.
TEST_F(ReaderTest, APageWithoutAChatListGivesNothingOfIt) {
  desktop.workspace.frontmost = RunningApplication{kWhatsAppPid, "Chromium", "Chromium"};
  auto frame = desktop.accessibility.newNode("frame");
  frame->role = Role::Window;
  auto page = desktop.accessibility.newNode("page");
  page->role = Role::WebDocument;
  page->title = "WhatsApp";
  page->frame = Rect{0, 80, 600, 720};
  page->children = std::vector<Node>{row("Hello there", Rect{10, 100, 300, 40}), row("Draft reply", Rect{10, 700, 300, 40})};
  frame->document = page;
  app()->frontWindow = frame;
  EXPECT_EQ(run(), "{\"error\":\"chat_list_not_found\",\"rows\":[]}\n");

  // Stopped before its list was read, the browser's page may well show one: the line says the
  // walk was cut short, still with nothing of the page.
  desktop.output.printed.clear();
  page->stopped = true;
  run();
  auto parsed = common::parseJsonObject(desktop.output.printed);
  ASSERT_TRUE(parsed.has_value()) << desktop.output.printed;
  EXPECT_EQ(common::stringMember(*parsed, "partial"), "application_stopped");
  EXPECT_TRUE((*parsed)["items"].empty());
}

// A client's tree is read at once: nothing is switched on and nothing waited for.
TEST_F(ReaderTest, ReadsAtOnceWithoutSwitchingAnythingOn) {
  whatsAppInFront();
  focusedWindow(Rect{0, 0, 1000, 700});
  run();
  const auto& calls = desktop.accessibility.calls;
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, "application");
  EXPECT_EQ(calls[0].nodeId, app()->id);
  EXPECT_EQ(desktop.accessibility.count("activateWindow") + desktop.accessibility.count("activateApplication"), 0);
  EXPECT_TRUE(desktop.processes.sleeps.empty());
}

TEST_F(ReaderTest, WindowChoice) {
  whatsAppInFront();
  auto first = desktop.accessibility.newNode();
  first->title = "first window";
  auto second = desktop.accessibility.newNode();
  second->title = "second window";

  // Without a front window, the first of the windows.
  app()->windows = {first, second};
  run();
  EXPECT_EQ(listedTitles(), std::vector<std::string>{"first window"});

  // The front window wins, and the window list is not read.
  desktop.output.printed.clear();
  desktop.accessibility.calls.clear();
  app()->frontWindow = second;
  run();
  EXPECT_EQ(listedTitles(), std::vector<std::string>{"second window"});
  EXPECT_EQ(desktop.accessibility.count("windows"), 0);
}

TEST_F(ReaderTest, NoWindowRefuses) {
  const char* line = "{\"error\":\"whatsapp_window_not_found\",\"rows\":[]}\n";
  whatsAppInFront();
  EXPECT_EQ(run(), line);  // no front window, no windows
  EXPECT_TRUE(desktop.processes.sleeps.empty());
}

TEST_F(ReaderTest, EmptyWindowPrintsTheSuccessObject) {
  whatsAppInFront();
  focusedWindow(Rect{0, 0, 1000, 700});
  EXPECT_EQ(run(),
            "{\"frontmost_bundle\":\"net.whatsapp.WhatsApp\",\"frontmost_verified\":true,\"items\":[],"
            "\"pid\":4242,\"visited_nodes\":1}\n");
}

TEST_F(ReaderTest, ItemsWithSortedKeysAndThePlatformEscapes) {
  whatsAppInFront();
  auto window = focusedWindow(Rect{100, 50, 1000, 700});
  auto chat = row("Ann\u00E9 / \"Bo\"", Rect{110.7, 80.2, 300, 60});
  chat->description = "\u200Ehi\u200F";
  chat->value = 1.0;
  auto label = desktop.accessibility.newNode();
  label->description = "tab\there";
  window->children = std::vector<Node>{chat, label};

  EXPECT_EQ(run(),
            "{\"frontmost_bundle\":\"net.whatsapp.WhatsApp\",\"frontmost_verified\":true,\"items\":["
            "{\"desc\":\"hi\",\"h\":60,\"role\":\"AXRow\",\"title\":\"Ann\u00E9 \\/ \\\"Bo\\\"\",\"val\":\"1\","
            "\"w\":300,\"x\":10,\"y\":30},"
            "{\"desc\":\"tab\\there\",\"role\":\"\"}],"
            "\"pid\":4242,\"visited_nodes\":3}\n");
}

TEST_F(ReaderTest, ListRightEdgeArithmetic) {
  struct Case {
    Rect frame;
    double edge;
  };
  const Case cases[] = {
      {{100, 0, 1000, 800}, 580},
      {{0, 0, 700, 800}, 380},
      {{0, 0, 1500, 800}, 540},
      {{0, 0, 1125, 800}, 540},  // 0.48 of the width is exactly 540
      {{20, 0, 1124, 800}, 20 + 1124 * 0.48},
      {{0, 0, 791, 800}, 380},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(listRightEdge(c.frame), c.edge) << c.frame.x << " " << c.frame.width;
  }
}

TEST_F(ReaderTest, WalkUsesTheWindowsColumn) {
  whatsAppInFront();
  auto window = focusedWindow(Rect{100, 0, 1000, 800});  // column edge at 580
  auto inside = row("at the edge", Rect{580, 10, 10, 10});
  auto outside = row("past the edge", Rect{580.5, 10, 10, 10});
  window->children = std::vector<Node>{inside, outside};
  run();
  EXPECT_EQ(listedTitles(), std::vector<std::string>{"at the edge"});
}

TEST_F(ReaderTest, UnreadableWindowFrameFallsBackToTheDefault) {
  whatsAppInFront();
  auto window = focusedWindow(std::nullopt);  // default frame: column edge at 540
  auto inside = row("inside", Rect{530.9, 20.5, 10, 10});
  auto outside = row("outside", Rect{541, 20, 10, 10});
  window->children = std::vector<Node>{inside, outside};
  run();
  auto parsed = common::parseJsonObject(desktop.output.printed);
  ASSERT_TRUE(parsed.has_value());
  const auto& items = (*parsed)["items"];
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["title"], "inside");
  EXPECT_EQ(items[0]["x"], 530);  // relative to the screen's origin
  EXPECT_EQ(items[0]["y"], 20);
}

TEST_F(ReaderTest, ItemWithoutGeometryIsStillValidJson) {
  ReaderItem item{"AXRow", "t", "", "", std::nullopt};
  std::string line = readerOutputLine(7, 2, {item});
  EXPECT_EQ(line,
            "{\"frontmost_bundle\":\"net.whatsapp.WhatsApp\",\"frontmost_verified\":true,\"items\":["
            "{\"role\":\"AXRow\",\"title\":\"t\"}],\"pid\":7,\"visited_nodes\":2}\n");
}

}  // namespace
}  // namespace rowpeek
