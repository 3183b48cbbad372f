#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/process_app_id.h"

using namespace platform::linux_impl;

namespace {

TEST(ProcessAppId, CgroupUnitsOfApplications) {
  struct Case {
    const char* cgroup;
    std::optional<std::string> id;
  };
  const Case cases[] = {
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Maps-2841.scope\n",
       "org.gnome.Maps"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-com.rtosta.zapzap-91.scope\n",
       "com.rtosta.zapzap"},
      // A service with a random instance, and one without a launcher.
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole@4f2a.service\n", "org.kde.konsole"},
      {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-4410.scope\n",
       "firefox-esr"},
      // v1 hierarchies beside the unified one: the unified line speaks.
      {"12:pids:/user.slice/app-other-x.y-1.scope\n0::/user.slice/app-kde-org.kde.dolphin-77.scope\n",
       "org.kde.dolphin"},
      // No application's unit.
      {"0::/user.slice/user-1000.slice/session-3.scope\n", std::nullopt},
      {"0::/\n", std::nullopt},
      {"0::/user.slice/app-nodash.scope\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(appIdFromCgroup(c.cgroup), c.id) << c.cgroup;
  }
}

TEST(ProcessAppId, FlatpakInfoNamesTheApplicationOnlyInItsSection) {
  EXPECT_EQ(appIdFromFlatpakInfo("[Application]\nname=io.github.mimbrero.WhatsAppDesktop\nruntime=x\n"),
            "io.github.mimbrero.WhatsAppDesktop");
  EXPECT_EQ(appIdFromFlatpakInfo("[Instance]\nname=wrong\n[Application]\nname=right\n"), "right");
  EXPECT_EQ(appIdFromFlatpakInfo("[Runtime]\nname=org.gnome.Platform\n"), std::nullopt);
  EXPECT_EQ(appIdFromFlatpakInfo("name=loose\n"), std::nullopt);
}

TEST(ProcessAppId, MatchesWithOrWithoutTheDesktopSuffix) {
  EXPECT_TRUE(appIdMatches("org.gnome.Maps", {"org.gnome.Maps"}));
  EXPECT_TRUE(appIdMatches("org.gnome.Maps.desktop", {"org.gnome.Maps"}));
  EXPECT_TRUE(appIdMatches("org.gnome.Maps", {"x", "org.gnome.Maps.desktop"}));
  EXPECT_FALSE(appIdMatches("org.gnome.maps", {"org.gnome.Maps"}));
  EXPECT_FALSE(appIdMatches("", {""}));
  EXPECT_FALSE(appIdMatches(".desktop", {""}));
}

// A /proc of one process, written by the test.
class FakeProc : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("proc-app-id-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "42" / "root");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void write(const std::string& name, const std::string& data) {
    std::ofstream(root_ / "42" / name, std::ios::binary) << data;
  }
  std::string root() const { return root_.string(); }

 private:
  std::filesystem::path root_;
};

TEST_F(FakeProc, IdentifiersMostTellingFirstAndTheLaunchersMarkOnlyForItsOwnProcess) {
  write("root/.flatpak-info", "[Application]\nname=com.example.Chat\n");
  write("cgroup", "0::/user.slice/app-flatpak-com.example.Chat-9.scope\n");
  using namespace std::string_literals;
  write("environ", "HOME=/h\0GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/chat.desktop\0GIO_LAUNCHED_DESKTOP_FILE_PID=42\0"s);
  write("cmdline", "/usr/bin/python3\0-u\0/opt/chat/chat_main.py\0--x\0"s);
  EXPECT_EQ(processAppIds(42, root()), (std::vector<std::string>{"com.example.Chat", "chat"}));
  EXPECT_EQ(programNames(42, root()), (std::vector<std::string>{"python3", "chat_main.py"}));

  // Inherited from the process that was launched: not this one's.
  write("environ", "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/chat.desktop\0GIO_LAUNCHED_DESKTOP_FILE_PID=7\0"s);
  write("root/.flatpak-info", "");
  write("cgroup", "0::/user.slice/session-2.scope\n");
  EXPECT_TRUE(processAppIds(42, root()).empty());
  write("cmdline", "/usr/bin/konsole\0--workdir\0/tmp\0"s);
  EXPECT_EQ(programNames(42, root()), (std::vector<std::string>{"konsole"}));
  EXPECT_TRUE(programNames(43, root()).empty());
  EXPECT_TRUE(processAppIds(0, root()).empty());
}

// The one order of every desktop: an application id that is more than the program's name, else
// the desktop file it was started from, else its Flatpak id, else its program's name.
TEST_F(FakeProc, OneIdentifierInOneOrderWhateverTheDesktopTells) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::vector<std::string> ids;  // what the desktop tells, most telling first
    std::string cgroup, environ, flatpak;
    std::optional<std::string> identifier;
  };
  const std::string cmdline = "/usr/bin/python3\0/opt/app/launched_app.py\0"s;
  const std::string launched =
      "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Launched.desktop\0GIO_LAUNCHED_DESKTOP_FILE_PID=42\0"s;
  const Case cases[] = {
      {"GTK application id", {"org.example.Counter", "launched_app.py"}, "", launched, "", "org.example.Counter"},
      {"app id with the desktop suffix", {"org.kde.kwrite.desktop"}, "", "", "", "org.kde.kwrite"},
      // GTK 3 gives Wayland its program's name: that is no application id.
      {"program's name as app id, desktop file", {"launched_app.py", "python3"}, "", launched, "", "org.example.Launched"},
      {"session's unit", {}, "0::/user.slice/app-gnome-org.example.Unit-77.scope\n", launched, "", "org.example.Unit"},
      {"Flatpak id", {"launched_app.py"}, "", "", "[Application]\nname=com.example.Sandboxed\n", "com.example.Sandboxed"},
      {"program's name", {"", "launched_app.py"}, "", "", "", "launched_app.py"},
      // X's class: the program's name with a capital is none; a class of its own is.
      {"X class of the program", {"Launched_app.py"}, "", launched, "", "org.example.Launched"},
      {"X class of its own", {"crx_hnpfjngllnobngcgfapefoaidbinmjnm"}, "", "", "", "crx_hnpfjngllnobngcgfapefoaidbinmjnm"},
  };
  write("cmdline", cmdline);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("cgroup", c.cgroup);
    write("environ", c.environ);
    write("root/.flatpak-info", c.flatpak);
    EXPECT_EQ(applicationIdentifier(42, c.ids, root()), c.identifier);
  }
  // A program that rewrote its title leaves its arguments in one entry.
  write("cmdline", "/usr/lib/chromium/chromium --no-sandbox file:///tmp/chat.html\0"s);
  write("environ", "");
  EXPECT_EQ(applicationIdentifier(42, {"Chromium"}, root()), "chromium");
  // No process: only what the desktop tells.
  EXPECT_EQ(applicationIdentifier(0, {"org.example.Remote"}, root()), "org.example.Remote");
  EXPECT_EQ(applicationIdentifier(0, {}, root()), std::nullopt);
}

TEST(ProcessAppId, Gtk4AccessiblePathsCarryTheApplicationId) {
  EXPECT_EQ(appIdFromAccessiblePath("/org/example/Counter/a11y/904d0fd5_1bff_493f_8ff5_f224d11fcbe9"),
            "org.example.Counter");
  EXPECT_EQ(appIdFromAccessiblePath("/org/gnome/Calculator/a11y/1"), "org.gnome.Calculator");
  EXPECT_EQ(appIdFromAccessiblePath("/org/a11y/atspi/accessible/12"), std::nullopt);
  EXPECT_EQ(appIdFromAccessiblePath("/org/gtk/application/counter/a11y/1"), std::nullopt);
  EXPECT_EQ(appIdFromAccessiblePath("/single/a11y/1"), std::nullopt);
  EXPECT_EQ(appIdFromAccessiblePath(""), std::nullopt);
}

}  // namespace
