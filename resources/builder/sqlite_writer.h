#pragma once
// The builder's small SQLite layer: a connection that writes a new database file and prepared
// statements that are bound, stepped and reset row after row. Errors carry the engine's text.

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace lumara::builder {

class WriterStatement {
 public:
  WriterStatement() = default;
  WriterStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  WriterStatement(WriterStatement&& other) noexcept;
  WriterStatement& operator=(WriterStatement&& other) noexcept;
  WriterStatement(const WriterStatement&) = delete;
  WriterStatement& operator=(const WriterStatement&) = delete;
  ~WriterStatement();

  std::expected<void, std::string> bind_text(int index, std::string_view value);
  std::expected<void, std::string> bind_int64(int index, std::int64_t value);
  std::expected<void, std::string> bind_null(int index);
  // Runs a statement that returns no rows, then resets it for the next set of values.
  std::expected<void, std::string> run();
  // Steps once: true when a row is ready.
  std::expected<bool, std::string> step();
  std::int64_t column_int64(int index) const { return sqlite3_column_int64(stmt_, index); }
  std::string column_text(int index) const;
  int column_type(int index) const { return sqlite3_column_type(stmt_, index); }

 private:
  std::string error() const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

class WriterDb {
 public:
  // Creates (or truncates) the file at `path` for writing.
  static std::expected<WriterDb, std::string> create(const std::string& path);
  // Opens an existing database read-only (a source file).
  static std::expected<WriterDb, std::string> open_read_only(const std::string& path);

  WriterDb(WriterDb&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  WriterDb& operator=(WriterDb&& other) noexcept;
  WriterDb(const WriterDb&) = delete;
  WriterDb& operator=(const WriterDb&) = delete;
  ~WriterDb();

  std::expected<void, std::string> exec(std::string_view sql);
  std::expected<WriterStatement, std::string> prepare(std::string_view sql);
  std::expected<void, std::string> close();
  sqlite3* handle() const { return db_; }

 private:
  explicit WriterDb(sqlite3* db) : db_(db) {}
  static std::expected<WriterDb, std::string> open(const std::string& path, int flags);
  sqlite3* db_ = nullptr;
};

}  // namespace lumara::builder
