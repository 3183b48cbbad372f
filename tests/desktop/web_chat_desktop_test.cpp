// rowpeek on the web chat page of tests/fixtures/web: in a Chromium and a Firefox ESR tab, in a
// GTK 3 + WebKitGTK wrapper under a Linux client's id and under an installed web app's window
// class. The page's chats are listed in order; nothing of the open conversation and nothing of
// the browser's interface is; another page in the same browser is refused naming the browser.
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/desktop/focus_desktop_apps.h"
#include "tests/support/run_binary.h"

using namespace desktoptest;

namespace {

const std::string kPage = std::string(WP_SOURCE_DIR) + "/tests/fixtures/web/chat.html";
const std::string kOtherPage = std::string(WP_SOURCE_DIR) + "/tests/fixtures/web/notes.html";
const std::string kWrapper = std::string(WP_SOURCE_DIR) + "/tests/fixtures/web_wrapper.py";

bool installed(const std::string& program) {
  return testsupport::runBinary("/bin/sh", {"-c", "command -v " + program}, {}, 10).status == 0;
}

// Every text of the listed items, in order.
std::vector<std::string> texts(const nlohmann::json& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    for (const char* key : {"title", "desc", "val"}) {
      if (item.contains(key)) out.push_back(item[key]);
    }
  }
  return out;
}

// The chats' names in the order their texts were listed, each once.
std::vector<std::string> chatNames(const nlohmann::json& items) {
  std::vector<std::string> out;
  for (const auto& t : texts(items)) {
    auto at = t.find("Chat 0");
    if (at == std::string::npos) continue;
    std::string name = t.substr(at, 8);
    if (out.empty() || out.back() != name) out.push_back(name);
  }
  return out;
}

void expectTheChatsAndNothingElse(const testsupport::RunResult& r, int rows) {
  auto out = parseLine(r.out);
  ASSERT_TRUE(out.is_object()) << r.out;
  EXPECT_EQ(out.value("frontmost_bundle", ""), kChatBundle) << r.out;
  std::vector<std::string> expected;
  for (int i = 0; i < rows; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Chat %03d", i);
    expected.push_back(name);
  }
  EXPECT_EQ(chatNames(out["items"]), expected) << r.out;
  for (const auto& t : texts(out["items"])) {
    for (const char* leak : {"Hello there", "See you at 5", "Bring the map", "Conversation with", "Draft reply",
                             "Type a message", "Reload", "Back", "Chromium", "Firefox", "New Tab", "Untitled"}) {
      EXPECT_EQ(t.find(leak), std::string::npos) << t;
    }
  }
  // Placed in the page: the browser's own interface lies above it and would come out negative,
  // and so would a box made up for an element the browser has none for (Firefox answers
  // -1 x -1 for the side header's "Muted chats", which has no size).
  for (const auto& item : out["items"]) {
    if (!item.contains("x")) continue;
    EXPECT_GE(item["x"].get<int>(), 0) << item.dump();
    EXPECT_GE(item["y"].get<int>(), 0) << item.dump();
    EXPECT_LE(item["x"].get<int>() + item["w"].get<int>(), 402) << item.dump();
  }
}

class WebChatDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopHarness::xvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    apps = std::make_unique<AppDesktop>();
    ASSERT_TRUE(apps->desktop().ok()) << apps->desktop().error();
    // Chromium joins the accessibility bus only while the session's switch is on; the test
    // sets it in its own session (rowpeek never does).
    ASSERT_EQ(apps->desktop()
                  .run({"dbus-send", "--session", "--type=method_call", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                        "variant:boolean:true"})
                  .status,
              0);
    // In the desktop's own temporary folder: browser processes that outlive the test's end
    // (crash handlers, zygotes) write there, and it goes with the desktop.
    profile = std::filesystem::path(apps->desktop().env().at("TMPDIR")) /
              ("wp-browser-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(profile);
    std::filesystem::create_directories(profile);
  }
  void TearDown() override {
    apps.reset();
    std::filesystem::remove_all(profile);
  }
  // Waits for the window title to begin with the given text and makes that window active.
  bool front(const std::string& titleStart) {
    return waitFor(
        [&] {
          apps->desktop().run({"xdotool", "search", "--name", "^" + titleStart, "windowactivate"});
          return apps->activeTitle().rfind(titleStart, 0) == 0;
        },
        40);
  }
  // Opens another page in the browser's focused tab, as a person would from the address bar.
  void openOtherPage() {
    apps->desktop().run({"xdotool", "key", "--clearmodifiers", "ctrl+l"});
    apps->desktop().run({"xdotool", "type", "--delay", "5", "file://" + kOtherPage});
    apps->desktop().run({"xdotool", "key", "Return"});
  }
  // rowpeek once the page's tree is there (a browser builds it when first asked).
  testsupport::RunResult rowpeekWhenRead(int rows) {
    testsupport::RunResult r;
    waitFor(
        [&] {
          r = apps->rowpeek(30);
          return chatNames(parseLine(r.out).value("items", nlohmann::json::array())).size() == size_t(rows);
        },
        30);
    return r;
  }
  std::unique_ptr<AppDesktop> apps;
  std::filesystem::path profile;
};

TEST_F(WebChatDesktop, ChromiumTab) {
  if (!installed("chromium")) GTEST_SKIP() << "chromium is not installed";
  apps->desktop().spawn({"chromium", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile.string(),
                         "--window-position=0,0", "--window-size=1200,800", "file://" + kPage});
  ASSERT_TRUE(front("WhatsApp")) << apps->activeTitle();
  expectTheChatsAndNothingElse(rowpeekWhenRead(12), 12);

  openOtherPage();
  ASSERT_TRUE(front("Notes")) << apps->activeTitle();
  EXPECT_EQ(apps->rowpeek().out, "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"chromium\",\"rows\":[]}\n");
}

TEST_F(WebChatDesktop, FirefoxTab) {
  if (!installed("firefox-esr")) GTEST_SKIP() << "firefox-esr is not installed";
  apps->desktop().spawn({"firefox-esr", "--no-remote", "--profile", profile.string(), "--width", "1200", "--height",
                         "800", "file://" + kPage, "file://" + kOtherPage});
  ASSERT_TRUE(front("WhatsApp")) << apps->activeTitle();
  expectTheChatsAndNothingElse(rowpeekWhenRead(12), 12);

  // The other page's tab, with the chat's tab still open behind it.
  apps->desktop().run({"xdotool", "key", "--clearmodifiers", "ctrl+Page_Down"});
  ASSERT_TRUE(front("Notes")) << apps->activeTitle();
  EXPECT_EQ(apps->rowpeek().out, "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"firefox-esr\",\"rows\":[]}\n");
}

// The wrapper's web content is served by WebKit's web process, another process than the window's.
TEST_F(WebChatDesktop, WebKitGtkWrapperUnderAClientIdAndAWebAppClass) {
  if (testsupport::runBinary(kPython, {"-c", "import gi; gi.require_version('WebKit2', '4.1')"}, {}, 20).status != 0) {
    GTEST_SKIP() << "WebKitGTK bindings are not installed";
  }
  // The last as Chromium's installed web app is on X: the browser's class, the app's id in the
  // instance part, and a title that alone would not make it the chat.
  for (auto how : std::vector<std::vector<std::string>>{
           {"--app-id", "com.github.xeco23.WasIstLos"},
           {"--window-class", "crx_hnpfjngllnobngcgfapefoaidbinmjnm"},
           {"--window-instance", "crx_hnpfjngllnobngcgfapefoaidbinmjnm", "--window-class", "Chromium", "--title",
            "WhatsApp Web"}}) {
    std::vector<std::string> argv{kPython, kWrapper};
    argv.insert(argv.end(), how.begin(), how.end());
    pid_t wrapper = apps->desktop().spawn(argv);
    ASSERT_TRUE(front("WhatsApp")) << how[1];
    auto r = rowpeekWhenRead(12);
    expectTheChatsAndNothingElse(r, 12);
    EXPECT_EQ(parseLine(r.out).value("pid", 0), wrapper) << how[1];
    ::kill(wrapper, SIGTERM);
    waitFor([&] { return !alive(wrapper); }, 10);
  }
}

// The web messenger page in the layouts people really have, in Chromium and Firefox ESR: the
// chat list the person sees or nothing, never a text of the open conversation or the draft.
struct LayoutCase {
  const char* name;
  const char* query;
  // What rowpeek gives: the chats' first and last shown (-1: none), or a fixed line.
  int first = -1;
  int last = -1;
  const char* line = nullptr;  // a refusal; "front": front_focus_not_whatsapp naming the browser
  int slack = 0;               // how far the last chat in sight may differ (the page's height)
  const char* titleStart = "WhatsApp";
};

class WebLayoutDesktop : public WebChatDesktop, public ::testing::WithParamInterface<const char*> {
 protected:
  pid_t startBrowser(const std::string& url, const std::string& dir) {
    std::filesystem::create_directories(dir);
    if (std::string(GetParam()) == "chromium") {
      return apps->desktop().spawn({"chromium", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                    "--user-data-dir=" + dir, "--window-position=0,0", "--window-size=1200,800", url});
    }
    return apps->desktop().spawn(
        {"firefox-esr", "--no-remote", "--profile", dir, "--width", "1200", "--height", "800", url});
  }
};

TEST_P(WebLayoutDesktop, TheChatListThePersonSeesOrNothing) {
  const std::string browser = GetParam();
  if (!installed(browser == "chromium" ? "chromium" : "firefox-esr")) GTEST_SKIP() << browser << " is not installed";
  // The one identifier of every desktop: the browser's program name, as its Wayland app id.
  const std::string id = browser == "chromium" ? "chromium" : "firefox-esr";
  const LayoutCase cases[] = {
      {"3 chats after a rail", "rows=3&rail=1&short=1", 0, 2},
      {"right to left", "rows=3&rail=1&dir=rtl", 0, 2},
      {"narrow, the conversation open", "rows=3&narrow=1", -1, -1, "{\"error\":\"chat_list_not_found\",\"rows\":[]}\n"},
      {"the list scrolled by 1000 px", "rows=60&scroll=1000", 22, 36, nullptr, 5},
      {"a loading screen over the page", "rows=12&overlay=1", -1, -1},
      {"a search for the name", "title=WhatsApp%20-%20Google%20Search", -1, -1, "front"},
      {"a page about the service", "title=WhatsApp%20-%20Wikipedia", -1, -1, "front"},
      {"a lookalike", "title=(3)%20WhatsApp%20%E2%80%94%20evil", -1, -1, "front", 0, "(3) WhatsApp"},
      {"a long list", "rows=12", 0, 11},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t pid = startBrowser("file://" + kPage + "?" + c.query, (profile / std::to_string(n++)).string());
    ASSERT_TRUE(front(c.titleStart)) << apps->activeTitle();
    const std::string frontLine = "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"" + id + "\",\"rows\":[]}\n";
    testsupport::RunResult r;
    // The browser builds the page's tree when first asked.
    waitFor(
        [&] {
          r = apps->rowpeek(30);
          if (c.line != nullptr) return r.out == (std::string(c.line) == "front" ? frontLine : std::string(c.line));
          auto out = parseLine(r.out);
          return out.is_object() && out.contains("items") && (c.first < 0 || !chatNames(out["items"]).empty());
        },
        30);
    if (c.line != nullptr) {
      EXPECT_EQ(r.out, std::string(c.line) == "front" ? frontLine : std::string(c.line));
    } else {
      auto out = parseLine(r.out);
      ASSERT_TRUE(out.is_object()) << r.out;
      auto names = chatNames(out["items"]);
      if (c.first < 0) {
        EXPECT_TRUE(out["items"].empty()) << r.out;
      } else {
        ASSERT_FALSE(names.empty()) << r.out;
        // Scrolled, the first row in sight is the one 1000 px down, give or take one.
        EXPECT_LE(std::abs(std::stoi(names.front().substr(5)) - c.first), c.slack > 0 ? 1 : 0) << r.out;
        EXPECT_LE(std::abs(std::stoi(names.back().substr(5)) - c.last), c.slack) << r.out;
        for (size_t i = 1; i < names.size(); ++i) {
          EXPECT_EQ(std::stoi(names[i].substr(5)), std::stoi(names[i - 1].substr(5)) + 1) << r.out;
        }
      }
      for (const auto& t : texts(out["items"])) {
        for (const char* leak : {"Hello there", "See you at 5", "Bring the map", "Conversation with", "Draft reply",
                                 "Type a message", "Chats tab", "Loading your chats"}) {
          EXPECT_EQ(t.find(leak), std::string::npos) << t;
        }
      }
      for (const auto& item : out["items"]) {
        if (item.contains("y")) {
          EXPECT_GE(item["y"].get<int>() + item["h"].get<int>(), 0) << item.dump();
          EXPECT_LE(item["y"].get<int>(), 800) << item.dump();
        }
      }
    }
    ::kill(pid, SIGTERM);
    waitFor([&] { return !alive(pid); }, 10);
  }
}

// Two windows of one browser process, each showing the web client under its own address and
// title: in Chromium two installed-app windows (--app), the second opened through the first's
// process; in Firefox ESR, which has no app windows, two windows of one process. Whichever the
// window manager and the accessibility tree say is active is read, round after round.
TEST_P(WebLayoutDesktop, OfTwoWindowsOfOneBrowserTheFrontOneIsRead) {
  const std::string browser = GetParam();
  if (!installed(browser == "chromium" ? "chromium" : "firefox-esr")) GTEST_SKIP() << browser << " is not installed";
  const std::string dir = (profile / "two").string();
  std::filesystem::create_directories(dir);
  struct Window {
    std::string url;
    std::string title;
    std::string titlePattern;  // for xdotool's search
    int chats;
    std::string id;
  };
  // An app window's title is the page's; a browser window may add the browser's name.
  Window windows[] = {{"file://" + kPage + "?rows=3", "WhatsApp", "^WhatsApp( — .*)?$", 3, {}},
                      {"file://" + kPage + "?rows=5&title=(2)%20WhatsApp", "(2) WhatsApp",
                       "^\\(2\\) WhatsApp( — .*)?$", 5, {}}};
  auto open = [&](const Window& w, bool first) {
    if (browser == "chromium") {
      return apps->desktop().spawn({"chromium", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                    "--user-data-dir=" + dir, "--window-size=1200,800", "--app=" + w.url});
    }
    // The second is asked of the running browser, which opens it in a window of its own.
    std::vector<std::string> argv{"firefox-esr", "--profile", dir, "--width", "1200", "--height", "800"};
    if (!first) argv.push_back("--new-window");
    argv.push_back(w.url);
    return apps->desktop().spawn(argv);
  };
  pid_t browserPid = open(windows[0], true);
  ASSERT_TRUE(front(windows[0].title)) << apps->activeTitle();
  open(windows[1], false);
  for (auto& w : windows) {
    ASSERT_TRUE(waitFor(
        [&] {
          w.id = apps->desktop().run({"xdotool", "search", "--onlyvisible", "--name", w.titlePattern}).out;
          w.id = w.id.substr(0, w.id.find('\n'));
          return !w.id.empty();
        },
        40))
        << w.title;
  }
  ASSERT_NE(windows[0].id, windows[1].id);
  // One process serves both: the window manager names the same process for each.
  auto pidOf = [&](const Window& w) { return apps->desktop().run({"xdotool", "getwindowpid", w.id}).out; };
  EXPECT_EQ(pidOf(windows[0]), pidOf(windows[1]));

  for (int round = 0; round < 2; ++round) {
    for (const auto& w : windows) {
      SCOPED_TRACE(w.title + ", round " + std::to_string(round));
      apps->desktop().run({"xdotool", "windowactivate", "--sync", w.id});
      auto inFront = [&] {
        std::string title = apps->activeTitle();
        return title == w.title || title.rfind(w.title + " — ", 0) == 0;
      };
      ASSERT_TRUE(waitFor(inFront, 10)) << apps->activeTitle();
      testsupport::RunResult r;
      // The browser builds a page's tree when first asked.
      waitFor(
          [&] {
            r = apps->rowpeek(30);
            return !chatNames(parseLine(r.out).value("items", nlohmann::json::array())).empty();
          },
          30);
      auto out = parseLine(r.out);
      ASSERT_TRUE(out.is_object()) << r.out;
      EXPECT_EQ(chatNames(out["items"]).size(), static_cast<size_t>(w.chats)) << r.out;
      EXPECT_TRUE(inFront()) << apps->activeTitle();
    }
  }
  ::kill(browserPid, SIGTERM);
  waitFor([&] { return !alive(browserPid); }, 10);
}

INSTANTIATE_TEST_SUITE_P(Browsers, WebLayoutDesktop, ::testing::Values("chromium", "firefox"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
