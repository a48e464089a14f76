// Thin RAII layer over the SQLite C API: one connection type, one statement type, errors as text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace lumara {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
// An open connection; closed when the owner goes away.
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

// The engine's text for the connection's last error.
std::string format_sql_error(sqlite3* db);

// How long a statement waits for another connection's lock before it fails.
inline constexpr int kBusyTimeoutMs = 5000;

// Opens `path` with the given flags, extended result codes on and a 5000 ms busy time-out.
std::expected<SqliteDb, std::string> open_database(const std::string& path, int flags);

// Runs a batch of statements separated by ";".
std::expected<void, std::string> execute_batch(sqlite3* db, const char* sql);

// One prepared statement, finalised on destruction.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in ?1, ?2 ...
  std::expected<void, std::string> bind_text(int index, std::string_view text);
  std::expected<void, std::string> bind_int64(int index, std::int64_t value);

  // Advances one row: true when a row is ready, false when the statement is done.
  std::expected<bool, std::string> step();
  // Runs a statement that yields no rows of interest to its end.
  std::expected<void, std::string> run();

  // Reads a TEXT column of the current row; any other storage class, or bytes that are not UTF-8,
  // fail with a text naming the column.
  std::expected<std::string, std::string> column_text(int index) const;
  // Reads an INTEGER column of the current row; any other storage class fails.
  std::expected<std::int64_t, std::string> column_int64(int index) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// Prepares `sql` anew (no statement cache).
std::expected<Statement, std::string> prepare(sqlite3* db, std::string_view sql);

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace lumara
