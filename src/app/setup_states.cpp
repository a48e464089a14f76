#include "app/setup_states.h"

#include <system_error>

#include "commands/store.h"

namespace lumara {

StatePaths installed_state_paths(const std::filesystem::path& program_dir,
                                 std::optional<std::filesystem::path> app_data_dir) {
  return StatePaths{program_dir / "resources/lumara-quran.db",
                    program_dir / "resources/lumara-hadith.db", std::move(app_data_dir)};
}

SqliteDb open_resource_database(const std::filesystem::path& file) {
  auto db = open_database(file.string(), kResourceOpenFlags);
  if (!db) return {};
  return std::move(*db);
}

SqliteDb open_search_database(const std::optional<std::filesystem::path>& app_data_dir) {
  if (!app_data_dir) return {};
  std::error_code ignored;
  std::filesystem::create_directories(*app_data_dir, ignored);
  auto db = open_database((*app_data_dir / "searches.db").string(), kSearchOpenFlags);
  if (!db) return {};
  if (!execute_batch(db->get(), kSearchSchema)) return {};  // the connection closes here
  return std::move(*db);
}

std::unique_ptr<SharedStates> open_shared_states(const StatePaths& paths) {
  // The holders are filled in the order the states are registered: Quran, the adhan generation
  // (zero), hadith, saved searches, close-to-tray (true).
  auto states = std::make_unique<SharedStates>();
  states->quran.conn = open_resource_database(paths.quran_db);
  states->adhan_gen.value.store(0);
  states->hadith.conn = open_resource_database(paths.hadith_db);
  states->search.conn = open_search_database(paths.app_data_dir);
  states->close_to_tray.value.store(true);
  return states;
}

}  // namespace lumara
