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
    "share/man/man1/watchpane.1.gz",
    "share/man/man1/rowpeek.1.gz",
    "share/doc/watchpane/copyright",
    "share/doc/watchpane/changelog.Debian.gz",
    "share/gnome-shell/extensions/watchpane@users.noreply.github.com/metadata.json",
    "share/gnome-shell/extensions/watchpane@users.noreply.github.com/extension.js",
    "lib/python3/dist-packages/watchpane_controller.py",
};

testsupport::RunResult shell(const std::string& command, double timeoutSec = 120) {
  return testsupport::runBinary("/bin/sh", {"-c", command}, {{"LC_ALL", "C.UTF-8"}}, timeoutSec);
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// What `file` says of each binary: "stripped", never "not stripped" or "with debug_info".
void expectStripped(const fs::path& root, const std::string& where) {
  for (const char* program : {"watchpane", "rowpeek"}) {
    auto r = shell("file -b " + quoted(root / program));
    EXPECT_NE(r.out.find(", stripped"), std::string::npos) << where << program << ": " << r.out;
    EXPECT_EQ(r.out.find("debug_info"), std::string::npos) << where << program << ": " << r.out;
  }
}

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
    // As README shows it: stripped, like the package.
    auto r = shell(std::string("'") + WP_CMAKE + "' --install '" + WP_BUILD_DIR + "' --strip --prefix " +
                   quoted(prefix_->path));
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
  for (const char* program : {"bin/watchpane", "bin/rowpeek"}) {
    EXPECT_EQ(::access((prefix() / program).c_str(), X_OK), 0) << program;
  }
  auto version = testsupport::runBinary((prefix() / "bin/watchpane").string(), {"--version"}, {{"-DISPLAY", ""}});
  EXPECT_EQ(version.out, std::string("watchpane ") + WP_VERSION + "\n");
  expectStripped(prefix() / "bin", "--strip: ");
}

// The controller module imports from the folder it was put in and runs as a program.
void expectControllerModule(const fs::path& folder, const std::string& where) {
  auto import = testsupport::runBinary(
      "/usr/bin/python3", {"-c", "import watchpane_controller as c; print(c.__file__, callable(c.start), callable(c.ask))"},
      {{"PYTHONPATH", folder.string()}, {"PYTHONDONTWRITEBYTECODE", "1"}}, 20);
  EXPECT_EQ(import.status, 0) << where << import.err;
  EXPECT_EQ(import.out, (folder / "watchpane_controller.py").string() + " True True\n") << where;
  auto help = testsupport::runBinary("/usr/bin/python3", {"-m", "watchpane_controller", "--help"},
                                     {{"PYTHONPATH", folder.string()}, {"PYTHONDONTWRITEBYTECODE", "1"}}, 20);
  EXPECT_EQ(help.status, 0) << where << help.err;
  EXPECT_NE(help.out.find("watchpane"), std::string::npos) << where << help.out;
}

TEST_F(Installed, TheControllerModuleImportsFromTheDocumentedFolder) {
  expectControllerModule(prefix() / "lib/python3/dist-packages", "cmake --install: ");
}

struct Page {
  const char* file;
  std::vector<std::string> mustMention;  // in the rendered text
};

const Page kPages[] = {
    {"share/man/man1/watchpane.1.gz",
     {"watchpane " WP_VERSION, "snapshot", "restore", "overlay", "doctor", "--json", "--version", "--help",
      "KOVA_OVERLAY_TEST_INVISIBLE", "KOVA_OVERLAY_MAX_SILENCE_SEC", "DISPLAY", "AT_SPI_BUS_ADDRESS",
      "DBUS_SESSION_BUS_ADDRESS", "HOME", "WATCHPANE_INPUT_ROOT", "WATCHPANE_SCALE", "GDK_SCALE", "Xft.dpi", "{\"overlay_ready\":\"visible\"}",
      "{\"overlay_ready\":\"fixture\"}", "\"answer\"", "target_window_title", "had_error", "restored", "frontmost",
      "state", "waiting_user", "auto_stop_at", "ask", "idle_settle_sec", "hold_countdown_sec", "simulated_touch_seq",
      "paused_by", "step_line", "step_index", "total_steps", "countdown_remaining", "resumed_after_hold",
      "closed_by", "timed_out_user_away", "heartbeat_or_user_timeout_stopped", "closed_by_person",
      "Library/Caches/KOVA/ui_action/last_mark", "640,360", "EXIT STATUS", "input_provenance", "scale_factor",
      "ready", "WAYLAND_DISPLAY", "WATCHPANE_OUTPUT", "XDG_RUNTIME_DIR", "layer-shell surfaces", "A lost compositor",
      "schema_version", "session", "panels", "input_mode", "idle_signal", "setfacl -m u:USERNAME:r",
      "WRITING A CONTROLLER", "Never write over a hold", "resumed_after_hold", "thread of its own", "overlay --help",
      "doctor --help"}},
    {"share/man/man1/rowpeek.1.gz",
     {"rowpeek " WP_VERSION, "--version", "--help", "net.whatsapp.WhatsApp", "{\"error\":\"ax_not_trusted\",\"rows\":[]}",
      "{\"error\":\"front_focus_not_whatsapp\",\"frontmost\":\"", "\"unknown\"",
      "{\"error\":\"whatsapp_window_not_found\",\"rows\":[]}", "frontmost_bundle", "frontmost_verified", "items",
      "visited_nodes", "pid", "role", "title", "desc", "val", "3000", "AT_SPI_BUS_ADDRESS", "EXIT STATUS"}},
};

TEST_F(Installed, ManualPagesRenderWithoutWarningsAndDocumentTheInterface) {
  for (const auto& page : kPages) {
    const fs::path file = prefix() / page.file;
    auto groff = shell("zcat " + quoted(file) + " | groff -ww -man -Tutf8 | col -bx");
    EXPECT_EQ(groff.status, 0) << page.file;
    EXPECT_EQ(groff.err, "") << page.file;
    // mandoc's lint, style remarks included (it reads the compressed page itself).
    auto lint = shell("mandoc -T lint " + quoted(file));
    EXPECT_EQ(lint.status, 0) << page.file << lint.out;
    EXPECT_EQ(lint.out + lint.err, "") << page.file;
    // man as the person runs it, with its own warnings on.
    auto man = shell("MANWIDTH=80 man --warnings -l " + quoted(file) + " | col -bx");
    EXPECT_EQ(man.status, 0) << page.file;
    EXPECT_EQ(man.err, "") << page.file;
    // Unjoin words that the formatter hyphenated across lines, and make every run of white
    // space one space, before looking for names and phrases.
    std::string text;
    for (size_t i = 0; i < man.out.size(); ++i) {
      if (man.out.compare(i, 4, "\xE2\x80\x90\n") == 0 || man.out.compare(i, 2, "-\n") == 0) {
        i += man.out[i] == '-' ? 1 : 3;
        while (i + 1 < man.out.size() && man.out[i + 1] == ' ') ++i;
        continue;
      }
      const bool space = man.out[i] == ' ' || man.out[i] == '\n';
      if (space && !text.empty() && text.back() == ' ') continue;
      text += space ? ' ' : man.out[i];
    }
    for (const auto& word : page.mustMention) {
      EXPECT_NE(text.find(word), std::string::npos) << page.file << " does not mention " << word;
    }
    // Read access goes through a read-only ACL entry; the input group could also write.
    for (const char* advice : {"adduser", "usermod", "gpasswd"}) {
      EXPECT_EQ(text.find(advice), std::string::npos) << page.file << " advises " << advice;
    }
  }
}

class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = new TempFolder;
    auto cpack = shell("cd " + quoted(out_->path) + " && '" + WP_CPACK + "' --config '" + WP_BUILD_DIR +
                       "/CPackConfig.cmake' -B " + quoted(out_->path));
    made_ = cpack.out + cpack.err;
    if (cpack.status != 0) return;
    for (const auto& entry : fs::directory_iterator(out_->path)) {
      if (entry.path().extension() == ".deb") debs_.push_back(entry.path());
    }
    if (debs_.size() == 1) {
      shell("dpkg-deb -x " + quoted(debs_[0]) + " " + quoted(out_->path / "root"));
    }
  }
  static void TearDownTestSuite() { delete out_; }
  void SetUp() override { ASSERT_EQ(debs_.size(), 1u) << made_; }
  static const fs::path& deb() { return debs_[0]; }
  static fs::path root() { return out_->path / "root"; }
  static std::string field(const char* name) { return shell("dpkg-deb -f " + quoted(deb()) + " " + name).out; }

 private:
  static inline TempFolder* out_ = nullptr;
  static inline std::vector<fs::path> debs_;
  static inline std::string made_;
};

TEST_F(Package, HoldsTheInstalledFilesUnderUsrAndDependsOnTheLibrariesFound) {
  EXPECT_EQ(deb().filename().string().rfind(std::string("watchpane_") + WP_VERSION + "-1_", 0), 0u) << deb();

  // Its contents, directories left out.
  auto listing = shell("dpkg-deb --fsys-tarfile " + quoted(deb()) + " | tar -t | grep -v '/$'");
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::set<std::string> files;
  size_t start = 0;
  for (size_t end; (end = listing.out.find('\n', start)) != std::string::npos; start = end + 1) {
    files.insert(listing.out.substr(start, end - start));
  }
  std::set<std::string> expected;
  for (const auto& f : kInstalled) expected.insert("./usr/" + f);
  EXPECT_EQ(files, expected);

  EXPECT_EQ(field("Package"), "watchpane\n");
  EXPECT_EQ(field("Version"), std::string(WP_VERSION) + "-1\n");
  // Worked out from the binaries by dpkg-shlibdeps: the X, drawing and accessibility libraries.
  const std::string depends = field("Depends");
  for (const char* library : {"libc6", "libstdc++6", "libx11-6", "libxi6", "libxtst6", "libxrandr2", "libcairo2",
                              "libpango-1.0-0", "libatspi2.0-0", "libglib2.0-0", "libdbus-1-3"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << library << " not in " << depends;
  }
  EXPECT_NE(depends.find("libicu"), std::string::npos) << depends;
}

// The package's module lies where Debian's python3 looks without being told.
TEST_F(Package, TheControllerModuleIsOnTheSystemsPythonPath) {
  expectControllerModule(root() / "usr/lib/python3/dist-packages", "package: ");
  auto path = testsupport::runBinary("/usr/bin/python3", {"-c", "import sys; print('/usr/lib/python3/dist-packages' in sys.path)"},
                                     {{"-PYTHONPATH", ""}}, 20);
  EXPECT_EQ(path.out, "True\n");
}

// What Debian asks of every binary package: a machine-readable copyright file, a changelog
// of the package's versions, compressed pages, a maintainer who can be written to, and
// stripped binaries.
TEST_F(Package, CarriesCopyrightChangelogAndCompressedPagesOfItsMaintainer) {
  const fs::path doc = root() / "usr/share/doc/watchpane";
  auto copyright = shell("cat " + quoted(doc / "copyright"));
  EXPECT_EQ(copyright.out.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u)
      << copyright.out;
  for (const char* part : {"\nFiles: *\nCopyright: 2026 The watchpane developers\nLicense: Expat\n",
                           "\nLicense: Expat\n Permission is hereby granted"}) {
    EXPECT_NE(copyright.out.find(part), std::string::npos) << part;
  }

  const std::string maintainer = field("Maintainer");
  for (const char* bogus : {".invalid>", "example.com>", "example.org>", "localhost>", "@>"}) {
    EXPECT_EQ(maintainer.find(bogus), std::string::npos) << maintainer;
  }
  EXPECT_NE(maintainer.find("@"), std::string::npos) << maintainer;
  auto changelog = shell("zcat " + quoted(doc / "changelog.Debian.gz") + " | dpkg-parsechangelog -l -");
  ASSERT_EQ(changelog.status, 0) << changelog.err;
  EXPECT_NE(changelog.out.find("\nVersion: " + field("Version")), std::string::npos) << changelog.out;
  EXPECT_NE(changelog.out.find("\nMaintainer: " + maintainer), std::string::npos) << changelog.out;

  for (const char* page : {"watchpane.1.gz", "rowpeek.1.gz"}) {
    auto type = shell("file -b " + quoted(root() / "usr/share/man/man1" / page));
    EXPECT_EQ(type.out.rfind("gzip compressed data, max compression", 0), 0u) << page << ": " << type.out;
  }
  expectStripped(root() / "usr/bin", "package: ");
}

#if WP_HARDENED
// A release build's binaries, as Debian builds its own: checked functions, stack protectors,
// read-only relocations bound at start.
TEST_F(Package, BinariesAreHardened) {
  for (const char* program : {"watchpane", "rowpeek"}) {
    const std::string file = quoted(root() / "usr/bin" / program);
    EXPECT_NE(shell("readelf -dW " + file).out.find("BIND_NOW"), std::string::npos) << program;
    EXPECT_NE(shell("readelf -lW " + file).out.find("GNU_RELRO"), std::string::npos) << program;
    const std::string symbols = shell("readelf --dyn-syms -W " + file).out;
    EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos) << program;
    EXPECT_NE(symbols.find("__memcpy_chk"), std::string::npos) << program;
  }
}
#endif

}  // namespace
