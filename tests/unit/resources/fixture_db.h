// Small databases made inside a test, opened read-only the way start-up opens the resource files.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/setup_states.h"
#include "app/shared_states.h"

namespace lumara::test {

// Creates `file` and runs `sql` in it.
inline void make_db(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // One transaction: fixtures of a hundred rows would otherwise sync the disk a hundred times.
  const std::string batch = "BEGIN;" + sql + ";COMMIT;";
  const int rc = sqlite3_exec(db, batch.c_str(), nullptr, nullptr, &error);
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// A holder of type `Holder` around `file` opened read-only (empty when the file does not open).
template <class Holder>
void open_holder(Holder& holder, const std::filesystem::path& file) {
  holder.conn = open_resource_database(file);
}

inline void write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A damaged copy of a good database file, as a resource file can be found on a user's disk.
struct DamagedFile {
  const char* name;
  std::function<void(const std::filesystem::path& good, const std::filesystem::path& copy)> make;
};

inline std::vector<DamagedFile> damaged_files() {
  const auto truncated = [](std::uintmax_t keep) {
    return [keep](const std::filesystem::path& good, const std::filesystem::path& copy) {
      std::filesystem::copy_file(good, copy, std::filesystem::copy_options::overwrite_existing);
      std::filesystem::resize_file(copy, keep == 0 ? std::filesystem::file_size(good) / 2 : keep);
    };
  };
  return {
      {"text file",
       [](const auto&, const auto& copy) { write_file(copy, "surah,ayah,text\n1,1,bismillah\n"); }},
      {"empty file", [](const auto&, const auto& copy) { write_file(copy, ""); }},
      {"cut in half", truncated(0)},
      {"first page only", truncated(4096)},
      {"header only", truncated(100)},
  };
}

// Poisons a holder the way a failing body does: an exception escapes inside the frame.
inline void poison(DbHolder& holder) {
  if (!holder.conn) {
    sqlite3* memory = nullptr;
    sqlite3_open(":memory:", &memory);
    holder.conn.reset(memory);
  }
  try {
    (void)with_db(holder, "unavailable", [](sqlite3*) -> std::expected<void, std::string> {
      throw std::runtime_error("boom");
    });
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(holder.poisoned);
}

}  // namespace lumara::test
