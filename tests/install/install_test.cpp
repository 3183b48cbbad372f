// What `cmake --install` puts into a prefix and what `cpack` puts into the Debian package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_binary.h"

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kInstalled = {
    "bin/watchpane",
    "bin/rowpeek",
    "share/man/man1/watchpane.1",
    "share/man/man1/rowpeek.1",
    "share/doc/watchpane/examples/controller.py",
};

testsupport::RunResult shell(const std::string& command, double timeoutSec = 120) {
  return testsupport::runBinary("/bin/sh", {"-c", command}, {{"LC_ALL", "C.UTF-8"}}, timeoutSec);
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "wp-install.XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  fs::path path;
};

std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_directory()) out.insert(fs::relative(entry.path(), root).string());
  }
  return out;
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new TempFolder;
    auto r = shell(std::string("'") + WP_CMAKE + "' --install '" + WP_BUILD_DIR + "' --prefix " + quoted(prefix_->path));
    installStatus_ = r.status;
    installOutput_ = r.out + r.err;
  }
  static void TearDownTestSuite() { delete prefix_; }
  void SetUp() override { ASSERT_EQ(installStatus_, 0) << installOutput_; }
  static fs::path prefix() { return prefix_->path; }

 private:
  static inline TempFolder* prefix_ = nullptr;
  static inline int installStatus_ = -1;
  static inline std::string installOutput_;
};

TEST_F(Installed, HoldsExactlyTheProgramsTheirPagesAndTheExampleController) {
  EXPECT_EQ(filesUnder(prefix()), kInstalled);
  for (const char* program : {"bin/watchpane", "bin/rowpeek", "share/doc/watchpane/examples/controller.py"}) {
    EXPECT_EQ(::access((prefix() / program).c_str(), X_OK), 0) << program;
  }
  auto version = testsupport::runBinary((prefix() / "bin/watchpane").string(), {"--version"}, {{"-DISPLAY", ""}});
  EXPECT_EQ(version.out, std::string("watchpane ") + WP_VERSION + "\n");
}

struct Page {
  const char* file;
  std::vector<std::string> mustMention;  // in the rendered text
};

const Page kPages[] = {
    {"share/man/man1/watchpane.1",
     {"watchpane " WP_VERSION, "snapshot", "restore", "overlay", "doctor", "--json", "--version", "--help",
      "KOVA_OVERLAY_TEST_INVISIBLE", "KOVA_OVERLAY_MAX_SILENCE_SEC", "DISPLAY", "AT_SPI_BUS_ADDRESS",
      "DBUS_SESSION_BUS_ADDRESS", "HOME", "WATCHPANE_INPUT_ROOT", "WATCHPANE_SCALE", "GDK_SCALE", "Xft.dpi", "{\"overlay_ready\":\"visible\"}",
      "{\"overlay_ready\":\"fixture\"}", "\"answer\"", "target_window_title", "had_error", "restored", "frontmost",
      "state", "waiting_user", "auto_stop_at", "ask", "idle_settle_sec", "hold_countdown_sec", "simulated_touch_seq",
      "paused_by", "step_line", "step_index", "total_steps", "countdown_remaining", "resumed_after_hold",
      "closed_by", "timed_out_user_away", "heartbeat_or_user_timeout_stopped", "closed_by_person",
      "Library/Caches/KOVA/ui_action/last_mark", "640,360", "EXIT STATUS", "input_provenance", "scale_factor",
      "ready"}},
    {"share/man/man1/rowpeek.1",
     {"rowpeek " WP_VERSION, "--version", "--help", "net.whatsapp.WhatsApp", "{\"error\":\"ax_not_trusted\",\"rows\":[]}",
      "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"", "\"unknown\"",
      "{\"error\":\"whatsapp_window_not_found\",\"rows\":[]}", "frontmost_bundle", "frontmost_verified", "items",
      "visited_nodes", "pid", "role", "title", "desc", "val", "3000", "AT_SPI_BUS_ADDRESS", "EXIT STATUS"}},
};

TEST_F(Installed, ManualPagesRenderWithoutWarningsAndDocumentTheInterface) {
  for (const auto& page : kPages) {
    const fs::path file = prefix() / page.file;
    auto groff = shell("groff -ww -man -Tutf8 " + quoted(file) + " | col -bx");
    EXPECT_EQ(groff.status, 0) << page.file;
    EXPECT_EQ(groff.err, "") << page.file;
    // man as the person runs it, with its own warnings on.
    auto man = shell("MANWIDTH=80 man --warnings -l " + quoted(file) + " | col -bx");
    EXPECT_EQ(man.status, 0) << page.file;
    EXPECT_EQ(man.err, "") << page.file;
    // Unjoin words that the formatter hyphenated across lines before looking for names.
    std::string text;
    for (size_t i = 0; i < man.out.size(); ++i) {
      if (man.out.compare(i, 4, "\xE2\x80\x90\n") == 0 || man.out.compare(i, 2, "-\n") == 0) {
        i += man.out[i] == '-' ? 1 : 3;
        while (i + 1 < man.out.size() && man.out[i + 1] == ' ') ++i;
        continue;
      }
      text += man.out[i];
    }
    for (const auto& word : page.mustMention) {
      EXPECT_NE(text.find(word), std::string::npos) << page.file << " does not mention " << word;
    }
  }
}

TEST(Package, HoldsTheInstalledFilesUnderUsrAndDependsOnTheLibrariesFound) {
  TempFolder out;
  ASSERT_FALSE(out.path.empty());
  auto cpack = shell("cd " + quoted(out.path) + " && '" + WP_CPACK + "' --config '" + WP_BUILD_DIR +
                     "/CPackConfig.cmake' -B " + quoted(out.path));
  ASSERT_EQ(cpack.status, 0) << cpack.out << cpack.err;
  std::vector<fs::path> debs;
  for (const auto& entry : fs::directory_iterator(out.path)) {
    if (entry.path().extension() == ".deb") debs.push_back(entry.path());
  }
  ASSERT_EQ(debs.size(), 1u) << cpack.out;
  EXPECT_EQ(debs[0].filename().string().rfind(std::string("watchpane_") + WP_VERSION + "_", 0), 0u) << debs[0];

  // Its contents, directories left out.
  auto listing = shell("dpkg-deb --fsys-tarfile " + quoted(debs[0]) + " | tar -t | grep -v '/$'");
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::set<std::string> files;
  size_t start = 0;
  for (size_t end; (end = listing.out.find('\n', start)) != std::string::npos; start = end + 1) {
    files.insert(listing.out.substr(start, end - start));
  }
  std::set<std::string> expected;
  for (const auto& f : kInstalled) expected.insert("./usr/" + f);
  EXPECT_EQ(files, expected);

  auto field = [&](const char* name) {
    auto r = shell("dpkg-deb -f " + quoted(debs[0]) + " " + name);
    return r.out;
  };
  EXPECT_EQ(field("Package"), "watchpane\n");
  EXPECT_EQ(field("Version"), std::string(WP_VERSION) + "\n");
  // Worked out from the binaries by dpkg-shlibdeps: the X, drawing and accessibility libraries.
  const std::string depends = field("Depends");
  for (const char* library : {"libc6", "libstdc++6", "libx11-6", "libxi6", "libxtst6", "libxrandr2", "libcairo2",
                              "libpango-1.0-0", "libatspi2.0-0", "libglib2.0-0", "libdbus-1-3"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " not in " << depends;
  }
  EXPECT_NE(depends.find("libicu"), std::string::npos) << depends;
}

}  // namespace
