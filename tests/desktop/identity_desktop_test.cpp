// One identity on every desktop: the same application gets the same identifier in snapshot and
// restore on X (openbox), sway, KWin and GNOME Shell (with the package's extension), so that a
// record taken on one desktop restores on another. The applications are the two that used to be
// named differently by desktop: a GTK 4 application that does not own its application id on the
// session bus, and a program with no id of its own started from a desktop file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/desktop/focus_desktop_apps.h"

using namespace desktoptest;

namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(WP_SOURCE_DIR) + "/tests/fixtures";

struct Desk {
  const char* name;
  bool wayland;
  testsupport::Compositor compositor;
  const char* program;
};

void PrintTo(const Desk& d, std::ostream* os) { *os << d.name; }

class Identity : public ::testing::TestWithParam<Desk> {
 protected:
  void SetUp() override {
    const Desk& d = GetParam();
    if (!testsupport::DesktopHarness::installed(d.program)) GTEST_SKIP() << d.program << " is not installed";
    if (!toolkitInstalled(Toolkit::Gtk4)) GTEST_SKIP() << "GTK 4's bindings are not installed";
    std::string pattern = (fs::temp_directory_path() / "wp-identity.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The desktop file, pointing at the fixture wherever the sources are.
    std::ifstream in(kFixtures + "/org.example.Launched.desktop.in");
    std::stringstream text;
    text << in.rdbuf();
    std::string entry = text.str();
    entry.replace(entry.find("@FIXTURES@"), 10, kFixtures);
    std::ofstream(dir_ / "org.example.Launched.desktop") << entry;

    testsupport::DesktopOptions o;
    o.accessibility = true;
    o.wayland = d.wayland;
    o.waylandCompositor = d.compositor;
    o.shellExtension = d.compositor == testsupport::Compositor::GnomeShell;
    desktop_ = std::make_unique<testsupport::DesktopHarness>(o);
    ASSERT_TRUE(desktop_->ok()) << desktop_->error();
    const std::map<std::string, std::string> env{{"GDK_BACKEND", d.wayland ? "wayland" : "x11"}};
    desktop_->spawn({kPython, kFixtures + "/counter_gtk4.py"}, env);
    // As a desktop's launcher starts it: with a launch context, which marks the process with the
    // desktop file it came from.
    desktop_->spawn({kPython, "-c",
                     "import sys\nfrom gi.repository import Gio\n"
                     "Gio.DesktopAppInfo.new_from_filename(sys.argv[1]).launch([], Gio.AppLaunchContext())",
                     (dir_ / "org.example.Launched.desktop").string()},
                    env);
  }
  void TearDown() override {
    desktop_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string targetTitle(const std::string& bundle) {
    auto out = parseLine(desktop_->run({testsupport::binaryPath("watchpane"), "snapshot", bundle}, 20).out);
    return out.is_object() ? out.value("target_window_title", "") : "";
  }

  fs::path dir_;
  std::unique_ptr<testsupport::DesktopHarness> desktop_;
};

TEST_P(Identity, EachApplicationHasOneIdentifierThatRestoresIt) {
  struct Case {
    std::string bundle, title;
  };
  for (const Case& c : {Case{"org.example.Counter", "Counter"}, Case{"org.example.Launched", "Launched"}}) {
    SCOPED_TRACE(c.bundle);
    EXPECT_TRUE(waitFor([&] { return targetTitle(c.bundle) == c.title; }, 40))
        << "no application named " << c.bundle << " with a window " << c.title;
    // A record taken on any desktop names the application so.
    auto r = desktop_->run({testsupport::binaryPath("watchpane"), "restore",
                            nlohmann::json{{"bundle", c.bundle}, {"window_title", c.title}}.dump()}, 20);
    auto out = parseLine(r.out);
    EXPECT_EQ(out.value("restored", false), true) << r.out;
    EXPECT_EQ(out.value("frontmost", ""), c.bundle) << r.out;
    EXPECT_EQ(out.value("window_title", ""), c.title) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, Identity,
                         ::testing::Values(Desk{"X", false, testsupport::Compositor::Sway, "Xvfb"},
                                           Desk{"sway", true, testsupport::Compositor::Sway, "sway"},
                                           Desk{"KWin", true, testsupport::Compositor::KWin, "kwin_wayland"},
                                           Desk{"GNOME", true, testsupport::Compositor::GnomeShell, "gnome-shell"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
