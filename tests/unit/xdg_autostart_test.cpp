// Launch at login through an XDG autostart entry: the Exec line, the file, and what counts as on.
#include "shell/xdg_autostart.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/test_app.h"

namespace lumara {
namespace {

using test::TempDir;

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Plain arguments stay bare. A space, double quote, dollar sign, backslash, single quote or empty
// argument wraps the argument in double quotes. Inside the quotes, the expected text escapes a
// double quote or dollar sign with two backslashes and turns one backslash into four. A percent
// sign is doubled even without quotes.
TEST(XdgAutostart, ExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    const char* arg;
    const char* exec;
  };
  const Case cases[] = {
      {"--hidden", "--hidden"},
      {"/usr/bin/lumara", "/usr/bin/lumara"},
      {"/opt/My Apps/lumara", R"("/opt/My Apps/lumara")"},
      {"/home/a\"b/lumara", R"("/home/a\\"b/lumara")"},
      {"/home/$USER/lumara", R"("/home/\\$USER/lumara")"},
      {"/home/a\\b", R"("/home/a\\\\b")"},
      {"/home/100%/lumara", "/home/100%%/lumara"},
      {"/home/it's/lumara", R"("/home/it's/lumara")"},
      {"", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(exec_argument(c.arg), c.exec) << c.arg;
}

TEST(XdgAutostart, EnableWritesAnEntryThatStartsThisProgramHidden) {
  TempDir dir;
  // The entry path is the config folder, then "autostart", then the id with ".desktop".
  auto file = autostart_entry_file(dir.path() / "config", "com.orvanta.lumara");
  EXPECT_EQ(file, dir.path() / "config/autostart/com.orvanta.lumara.desktop");
  // A missing entry reads as off.
  EXPECT_EQ(autostart_entry_enabled(file), false);

  AutostartEntry entry{file, "Lumara", "/opt/lumara app/lumara", {"--hidden"}};
  ASSERT_TRUE(write_autostart_entry(entry));
  EXPECT_EQ(read_file(file),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Lumara\n"
            "Exec=\"/opt/lumara app/lumara\" --hidden\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(autostart_entry_enabled(file), true);
  // No ".tmp" file may remain beside the entry after writing.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

  // Enabling again replaces the entry (the program may have moved).
  entry.executable = "/usr/bin/lumara";
  ASSERT_TRUE(write_autostart_entry(entry));
  // The new path has no space, so it appears unquoted.
  EXPECT_NE(read_file(file).find("Exec=/usr/bin/lumara --hidden\n"), std::string::npos);

  // Removing makes the entry read as off again, and removing a missing entry still succeeds.
  ASSERT_TRUE(remove_autostart_entry(file));
  EXPECT_EQ(autostart_entry_enabled(file), false);
  EXPECT_TRUE(remove_autostart_entry(file));  // already gone: not an error
}

TEST(XdgAutostart, AnEntrySwitchedOffByTheDesktopReadsAsOff) {
  TempDir dir;
  struct Case {
    const char* text;
    bool enabled;
  };
  // Only keys in the [Desktop Entry] group count: Hidden=true, even with spaces around '=', or
  // X-GNOME-Autostart-enabled=false turns the entry off. Commented lines and other groups are
  // ignored.
  const Case cases[] = {
      {"[Desktop Entry]\nExec=lumara --hidden\n", true},
      {"[Desktop Entry]\nExec=lumara --hidden\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\n# Hidden=true\n", true},
      {"[Desktop Action x]\nHidden=true\n", true},
  };
  for (const auto& c : cases) {
    auto file = dir.path() / "entry.desktop";
    std::ofstream(file) << c.text;
    EXPECT_EQ(autostart_entry_enabled(file), c.enabled) << c.text;
  }
  // A folder with an entry's name cannot be read as an entry, so it reads as off.
  std::filesystem::create_directories(dir.path() / "folder.desktop");
  EXPECT_EQ(autostart_entry_enabled(dir.path() / "folder.desktop"), false);
}

TEST(XdgAutostart, FailuresCarryTheSystemsReason) {
  TempDir dir;
  // A regular file sits where the config folder should be, so creating the autostart folder under
  // it fails.
  std::ofstream(dir.path() / "file") << "a file where the config folder should be";
  AutostartEntry entry{autostart_entry_file(dir.path() / "file", "com.orvanta.lumara"),
                       "Lumara",
                       "/usr/bin/lumara",
                       {"--hidden"}};
  auto written = write_autostart_entry(entry);
  ASSERT_FALSE(written);
  // Only the system's reason is matched, since the rest of the message is not fixed here.
  EXPECT_NE(written.error().find("Not a directory"), std::string::npos) << written.error();

  // A path that is not valid UTF-8, and after it an empty path, are refused with fixed texts, and
  // no file is left behind in either case.
  AutostartEntry bad_path{dir.path() / "x.desktop", "Lumara", "/opt/\xff/lumara", {"--hidden"}};
  auto refused = write_autostart_entry(bad_path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the program's path is not valid UTF-8: /opt/\xff/lumara");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.desktop"));

  AutostartEntry no_path{dir.path() / "x.desktop", "Lumara", "", {"--hidden"}};
  EXPECT_EQ(write_autostart_entry(no_path).error(), "the program's path is unknown");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.desktop"));
}

}  // namespace
}  // namespace lumara
