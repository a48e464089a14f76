// Launch at login on a freedesktop desktop: an autostart entry in the user's configuration folder
// ("autostart/<application id>.desktop") that runs the program with its login arguments.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

struct AutostartEntry {
  std::filesystem::path file;        // the .desktop file
  std::string name;                  // shown by the desktop's start-up settings
  std::filesystem::path executable;  // absolute path of the program
  std::vector<std::string> args;     // passed after the program, e.g. "--hidden"
};

// The entry's file for `app_id` in the user's configuration folder.
std::filesystem::path autostart_entry_file(const std::filesystem::path& config_dir,
                                           std::string_view app_id);

// One argument of an Exec line, quoted and escaped as desktop entries require.
std::string exec_argument(std::string_view arg);

// The whole file text of the entry.
std::expected<std::string, std::string> autostart_entry_text(const AutostartEntry& entry);

// Enabled when the file exists and does not switch itself off (Hidden=true, or the GNOME
// X-GNOME-Autostart-enabled=false that start-up settings tools write).
std::expected<bool, std::string> autostart_entry_enabled(const std::filesystem::path& file);

// Writes the entry in place of any older one, atomically (a temporary file renamed over it).
std::expected<void, std::string> write_autostart_entry(const AutostartEntry& entry);

// Removes the entry; an entry that is already gone is not an error.
std::expected<void, std::string> remove_autostart_entry(const std::filesystem::path& file);

}  // namespace lumara
