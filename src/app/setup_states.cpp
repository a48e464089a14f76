/*
 * Opens the two read-only resource databases and the writable "searches.db" in the
 * application-data folder, then packs them into SharedStates with the adhan generation and the
 * close-to-tray flag. A failed open leaves that holder's connection empty. For "searches.db" a
 * Reopen record is stored instead, and with_db calls try_reopen under the holder's lock, so the
 * file is tried again at most once per interval.
 */
#include "app/setup_states.h"

#include <system_error>

#include "app/log.h"
#include "commands/store.h"

namespace lumara {

StatePaths installed_state_paths(const std::filesystem::path& program_dir,
                                 std::optional<std::filesystem::path> app_data_dir) {
  // Example: a program_dir of "/opt/x" gives "/opt/x/resources/lumara-quran.db"; the data folder
  // is passed through unchanged.
  return StatePaths{program_dir / "resources/lumara-quran.db",
                    program_dir / "resources/lumara-hadith.db", std::move(app_data_dir)};
}

SqliteDb open_resource_database(const std::filesystem::path& file) {
  auto db = open_database(file.string(), kResourceOpenFlags);
  // The error text is dropped; with no reopen set, with_db answers every later command on this
  // holder with its "unavailable" text.
  if (!db) return {};
  return std::move(*db);
}

std::expected<SqliteDb, std::string> open_search_database(const std::filesystem::path& app_data_dir,
                                                          SearchLockWait lock_wait) {
  std::error_code ignored;
  // A failure here is ignored; a folder that cannot be made shows up as the open's error.
  std::filesystem::create_directories(app_data_dir, ignored);
  auto db = open_database((app_data_dir / "searches.db").string(), kSearchOpenFlags);
  if (!db) return std::unexpected(db.error());
  // A busy time-out of zero makes the schema run fail at once on a locked file instead of waiting.
  if (lock_wait == SearchLockWait::None) sqlite3_busy_timeout(db->get(), 0);
  // On failure the connection closes here.
  if (auto schema = execute_batch(db->get(), kSearchSchema); !schema) {
    return std::unexpected(schema.error());
  }
  // The normal time-out is restored, so later commands still wait out short locks.
  if (lock_wait == SearchLockWait::None) sqlite3_busy_timeout(db->get(), kBusyTimeoutMs);
  return std::move(*db);
}

void try_reopen(DbHolder& holder) {
  Reopen& reopen = *holder.reopen;
  const auto now = std::chrono::steady_clock::now();
  // The next attempt is set before trying, so a failure also waits a full interval: with 2 s,
  // commands 0.5 s and 1.9 s later do nothing, and one 2.1 s later tries again.
  if (now < reopen.next_attempt) return;
  reopen.next_attempt = now + reopen.interval;
  auto db = reopen.open();
  if (!db) {
    // Only a changed reason is logged, so retries every two seconds do not repeat the same line.
    if (db.error() != reopen.last_error) {
      log_line("searches.db still cannot be opened: " + db.error());
      reopen.last_error = db.error();
    }
    return;
  }
  holder.conn = std::move(*db);
  // With reopen cleared, with_db never calls this again, and the connection is never replaced.
  holder.reopen.reset();
  log_line("searches.db is open again; saved searches and settings are kept from now on");
}

std::unique_ptr<SharedStates> open_shared_states(const StatePaths& paths) {
  // The holders are filled in the order the states are registered: Quran, the adhan generation
  // (zero), hadith, saved searches, close-to-tray (true).
  auto states = std::make_unique<SharedStates>();
  states->quran.conn = open_resource_database(paths.quran_db);
  states->adhan_gen.value.store(0);
  states->hadith.conn = open_resource_database(paths.hadith_db);
  // Without a data folder the holder stays empty with no reopen, so the store commands are
  // unavailable for the whole run.
  if (paths.app_data_dir) {
    auto search = open_search_database(*paths.app_data_dir, SearchLockWait::BusyTimeout);
    if (search) {
      states->search.conn = std::move(*search);
    } else {
      // Tried again on later commands without waiting for locks, so that a file still held by
      // another process costs a command nothing but the "unavailable" answer.
      log_line("searches.db could not be opened: " + search.error() +
               "; saved searches and settings will try again");
      // The folder is captured by value. The first retry waits one interval, and last_error starts
      // as this failure, so the same reason is not logged a second time.
      states->search.reopen = Reopen{
          [dir = *paths.app_data_dir] { return open_search_database(dir, SearchLockWait::None); },
          kSearchReopenInterval, std::chrono::steady_clock::now() + kSearchReopenInterval,
          search.error()};
    }
  }
  states->close_to_tray.value.store(true);
  return states;
}

}  // namespace lumara
