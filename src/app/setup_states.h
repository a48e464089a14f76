// The display-free half of start-up: opening the three databases and building the shared states.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/shared_states.h"

namespace lumara {

// Open flags of the two read-only resource databases and of "searches.db".
inline constexpr int kResourceOpenFlags = SQLITE_OPEN_READONLY;
inline constexpr int kSearchOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

struct StatePaths {
  std::filesystem::path quran_db;   // the Quran resource database file
  std::filesystem::path hadith_db;  // the hadith resource database file
  // The application-data folder that holds "searches.db"; none when it could not be determined.
  std::optional<std::filesystem::path> app_data_dir;
};

// The resource database files of an installed program: "resources/..." beside the executable.
StatePaths installed_state_paths(const std::filesystem::path& program_dir,
                                 std::optional<std::filesystem::path> app_data_dir);

// Opens what can be opened; a database that fails leaves its holder empty and start-up goes on.
std::unique_ptr<SharedStates> open_shared_states(const StatePaths& paths);

// How often a "searches.db" that could not be opened at start-up is tried again.
inline constexpr std::chrono::seconds kSearchReopenInterval{2};

// Whether opening "searches.db" waits out another process's lock (the busy time-out) or fails
// at once; the connection keeps the busy time-out either way.
enum class SearchLockWait { BusyTimeout, None };

// The individual steps, exposed for tests.
SqliteDb open_resource_database(const std::filesystem::path& file);
// Creates the folder, opens "searches.db" in it and runs the schema; the engine's text on failure.
std::expected<SqliteDb, std::string> open_search_database(const std::filesystem::path& app_data_dir,
                                                          SearchLockWait lock_wait);

}  // namespace lumara
