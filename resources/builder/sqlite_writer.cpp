/*
 * Move-only owners of SQLite handles. WriterDb owns a connection and hands out WriterStatement
 * objects, each owning a prepared statement and borrowing the connection pointer for error text.
 * Both release their handle in the destructor. A statement must be destroyed before
 * WriterDb::close can succeed. Each call turns a failing result code into the engine's message.
 */
#include "sqlite_writer.h"

#include <cstdio>
#include <utility>

namespace lumara::builder {

WriterStatement::WriterStatement(WriterStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

// The current statement is finalized before the other one is taken over. Finalizing a null
// statement is a no-op, so moved-from objects are harmless.
WriterStatement& WriterStatement::operator=(WriterStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

WriterStatement::~WriterStatement() {
  sqlite3_finalize(stmt_);
}

std::string WriterStatement::error() const {
  return sqlite3_errmsg(db_);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may be a temporary. The explicit size
// means it needs no terminating NUL.
std::expected<void, std::string> WriterStatement::bind_text(int index, std::string_view value) {
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8) != SQLITE_OK) {
    return std::unexpected(error());
  }
  return {};
}

std::expected<void, std::string> WriterStatement::bind_int64(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return std::unexpected(error());
  return {};
}

std::expected<void, std::string> WriterStatement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return std::unexpected(error());
  return {};
}

// The error text is copied before the reset. On success the bindings are also cleared, so a
// parameter left unbound next time is NULL, not the previous value.
std::expected<void, std::string> WriterStatement::run() {
  const int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::string message = error();
    sqlite3_reset(stmt_);
    return std::unexpected(message);
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  return {};
}

// Unlike run, this does not reset, so the statement stays on its row for the column getters.
std::expected<bool, std::string> WriterStatement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(error());
}

std::string WriterStatement::column_text(int index) const {
  const auto* text = sqlite3_column_text(stmt_, index);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

WriterDb& WriterDb::operator=(WriterDb&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

WriterDb::~WriterDb() {
  sqlite3_close_v2(db_);
}

std::expected<WriterDb, std::string> WriterDb::open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 may return a handle even on failure. Its message is preferred, and the
    // handle is closed either way.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return std::unexpected(message);
  }
  return WriterDb(db);
}

std::expected<WriterDb, std::string> WriterDb::create(const std::string& path) {
  // The result of remove is ignored, so a missing file is not an error.
  std::remove(path.c_str());
  return open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

std::expected<WriterDb, std::string> WriterDb::open_read_only(const std::string& path) {
  return open(path, SQLITE_OPEN_READONLY);
}

std::expected<void, std::string> WriterDb::exec(std::string_view sql) {
  char* message = nullptr;
  // Copied to get a NUL-terminated string. sqlite3_exec runs every statement in the text in turn.
  const std::string text(sql);
  if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return std::unexpected(error);
  }
  return {};
}

std::expected<WriterStatement, std::string> WriterDb::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement in `sql` is prepared, and any text after it is ignored.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    return std::unexpected(std::string(sqlite3_errmsg(db_)));
  }
  return WriterStatement(db_, stmt);
}

std::expected<void, std::string> WriterDb::close() {
  // sqlite3_close fails while statements remain unfinalized. `db_` is then kept, so the
  // destructor's sqlite3_close_v2 still releases the connection.
  if (sqlite3_close(db_) != SQLITE_OK) return std::unexpected(std::string(sqlite3_errmsg(db_)));
  db_ = nullptr;
  return {};
}

}  // namespace lumara::builder
