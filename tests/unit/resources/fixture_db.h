// Small databases made inside a test, opened read-only the way start-up opens the resource files.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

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
