/*
 * Wraps the SQLite C API in owning handles that report failures as text through std::expected.
 * open_database returns a connection whose closer runs on every exit path. prepare turns SQL into
 * a Statement that keeps its connection, so that bind, step and column failures can quote the
 * engine's last message. The column readers check the storage class before reading and never
 * convert, and text must also pass is_valid_utf8.
 */
#include "app/sqlite.h"

#include <utility>

namespace lumara {

namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

std::string column_label(sqlite3_stmt* stmt, int index) {
  const char* name = sqlite3_column_name(stmt, index);
  // A null column name becomes empty, giving for example "index: 2, name: ".
  return "index: " + std::to_string(index) + ", name: " + (name ? name : "");
}

}  // namespace

std::string format_sql_error(sqlite3* db) {
  if (db == nullptr) return "out of memory";
  return sqlite3_errmsg(db);
}

std::expected<SqliteDb, std::string> open_database(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before the result is checked, because the engine can return a handle
  // even on failure and that handle must still be closed.
  SqliteDb db(raw);
  if (rc != SQLITE_OK) {
    // The message is copied while the handle is still open; without a handle, only the generic
    // text for the result code is available.
    std::string text = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return std::unexpected(text);
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  return db;
}

std::expected<void, std::string> execute_batch(sqlite3* db, const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // The engine's message is copied before it is freed; when there is none, the text for the
    // result code is used.
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return std::unexpected(text);
  }
  return {};
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The statement held so far is finalised before the other's is taken; the moved-from object is
    // left with null pointers, so its destructor finalises nothing.
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

std::expected<void, std::string> Statement::bind_text(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes the engine copy the bytes, so `text` does not need to outlive the call
  // or end in a terminator.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    return std::unexpected(format_sql_error(db_));
  }
  return {};
}

std::expected<void, std::string> Statement::bind_int64(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
    return std::unexpected(format_sql_error(db_));
  }
  return {};
}

std::expected<bool, std::string> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(format_sql_error(db_));
}

std::expected<void, std::string> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(row.error());
    if (!*row) return {};
  }
}

std::expected<std::string, std::string> Statement::column_text(int index) const {
  int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_TEXT) {
    return std::unexpected(std::string("Invalid column type ") + storage_class_name(type) + " at " +
                           column_label(stmt_, index));
  }
  // The length is read with sqlite3_column_bytes after the text call, so embedded zero bytes are
  // kept; a null pointer for empty text becomes an empty string.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  std::string text(bytes ? bytes : "",
                   static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
  if (!is_valid_utf8(text)) {
    return std::unexpected("Conversion error from type Text at " + column_label(stmt_, index) +
                           ": invalid utf-8 sequence");
  }
  return text;
}

std::expected<std::int64_t, std::string> Statement::column_int64(int index) const {
  int type = sqlite3_column_type(stmt_, index);
  if (type != SQLITE_INTEGER) {
    return std::unexpected(std::string("Invalid column type ") + storage_class_name(type) + " at " +
                           column_label(stmt_, index));
  }
  return sqlite3_column_int64(stmt_, index);
}

std::expected<Statement, std::string> prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    return std::unexpected(format_sql_error(db));
  }
  // A success that yields no statement means the text held only white space or comments; only the
  // first statement in `sql` is compiled.
  if (stmt == nullptr) return std::unexpected(std::string("empty SQL statement"));
  return Statement(db, stmt);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t extra;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte is at i + extra and must lie inside the string: for C3 A9, n = 2,
    // i = 0 and extra = 1, so 1 < 2 passes.
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong three- and four-byte forms, code points above U+10FFFF and surrogates;
    // two-byte overlongs are already excluded because the lead range starts at 0xC2.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace lumara
