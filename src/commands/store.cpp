/*
 * Keeps saved search results and key/value settings in the search database, with each command
 * running its SQL through with_db on the SearchDb holder. Writes go through execute, which binds
 * text parameters and runs the statement. Lists go through query_map with a row mapper. Single
 * lookups step once and return an empty optional when no row matches. The write_* functions turn
 * the results into JSON for the page.
 */
#include "commands/store.h"

#include "dispatch/json_write.h"

namespace lumara {

namespace {

// The error text handed to with_db; the kv commands use the same SearchDb holder but pass their
// own text.
constexpr const char* kSearchUnavailable = "search DB unavailable";
constexpr const char* kKvUnavailable = "kv DB unavailable";

// INSERT OR REPLACE on the primary key means saving an existing key overwrites its query, created
// and html instead of failing.
constexpr const char* kSaveSql =
    "INSERT OR REPLACE INTO search_cache(key,query,created,html) VALUES(?1,?2,?3,?4)";
// Keeps the 500 rows whose created text sorts highest and deletes the rest. created is TEXT, so
// the order comes from string comparison, not from any date parsing.
constexpr const char* kPruneSql =
    "DELETE FROM search_cache WHERE key NOT IN (SELECT key FROM search_cache ORDER BY created DESC "
    "LIMIT 500)";
constexpr const char* kGetSql = "SELECT query,created,html FROM search_cache WHERE key=?1";
// Newest first, by the same text ordering the prune uses.
constexpr const char* kListSql = "SELECT key,query,created FROM search_cache ORDER BY created DESC";
constexpr const char* kDeleteSql = "DELETE FROM search_cache WHERE key=?1";
constexpr const char* kKvSetSql = "INSERT OR REPLACE INTO kv(key,value) VALUES(?1,?2)";
constexpr const char* kKvGetSql = "SELECT value FROM kv WHERE key=?1";
// There is no ORDER BY, so pairs come back in whatever order SQLite yields them.
constexpr const char* kKvAllSql = "SELECT key,value FROM kv";

using Error = std::unexpected<std::string>;

// Prepares `sql`, binds every text in order and runs it to the end.
std::expected<void, std::string> execute(sqlite3* conn, const char* sql,
                                         std::initializer_list<const std::string*> params) {
  // Every parameter is bound as text; an empty list, as the prune passes, binds nothing.
  auto stmt = prepare(conn, sql);
  if (!stmt) return Error(stmt.error());
  int index = 1;
  for (const auto* param : params) {
    if (auto bound = stmt->bind_text(index++, *param); !bound) return Error(bound.error());
  }
  return stmt->run();
}

// Reads columns in kListSql's order (key, query, created); the first column that fails to read
// fails the row.
std::expected<SearchSummary, std::string> map_search_row(const Statement& row) {
  auto key = row.column_text(0);
  if (!key) return Error(key.error());
  auto query = row.column_text(1);
  if (!query) return Error(query.error());
  auto created = row.column_text(2);
  if (!created) return Error(created.error());
  return SearchSummary{std::move(*key), std::move(*query), std::move(*created)};
}

std::expected<KvPair, std::string> map_kv_row(const Statement& row) {
  auto key = row.column_text(0);
  if (!key) return Error(key.error());
  auto value = row.column_text(1);
  if (!value) return Error(value.error());
  return KvPair{std::move(*key), std::move(*value)};
}

// Runs a parameterless query and maps every row; the first failing row fails the whole list.
template <class T, class Mapper>
std::expected<std::vector<T>, std::string> query_map(sqlite3* conn, const char* sql, Mapper map) {
  auto stmt = prepare(conn, sql);
  if (!stmt) return Error(stmt.error());
  std::vector<T> rows;
  for (;;) {
    auto has_row = stmt->step();
    if (!has_row) return Error(has_row.error());
    // Once step reports no more rows, the collected rows are returned; an empty table gives an
    // empty vector.
    if (!*has_row) return rows;
    auto row = map(*stmt);
    if (!row) return Error(row.error());
    rows.push_back(std::move(*row));
  }
}

}  // namespace

std::expected<void, std::string> search_save(SearchDb& db, const std::string& key,
                                             const std::string& query, const std::string& created,
                                             const std::string& html) {
  return with_db(db, kSearchUnavailable, [&](sqlite3* conn) -> std::expected<void, std::string> {
    // Two statements in autocommit: a failing prune leaves the saved row in place.
    if (auto saved = execute(conn, kSaveSql, {&key, &query, &created, &html}); !saved) {
      return saved;
    }
    // Because the prune follows every successful save, the table holds at most 500 rows after each
    // save that fully succeeds.
    return execute(conn, kPruneSql, {});
  });
}

std::expected<std::optional<SearchEntry>, std::string> search_get(SearchDb& db,
                                                                  const std::string& key) {
  return with_db(db, kSearchUnavailable,
                 [&](sqlite3* conn) -> std::expected<std::optional<SearchEntry>, std::string> {
                   auto stmt = prepare(conn, kGetSql);
                   if (!stmt) return Error(stmt.error());
                   if (auto bound = stmt->bind_text(1, key); !bound) return Error(bound.error());
                   auto has_row = stmt->step();
                   if (!has_row) return Error(has_row.error());
                   // An unknown key is a success carrying an empty optional, which is distinct
                   // from an error.
                   if (!*has_row) return std::optional<SearchEntry>();
                   // Column indexes follow kGetSql: query, created, html.
                   auto query = stmt->column_text(0);
                   if (!query) return Error(query.error());
                   auto created = stmt->column_text(1);
                   if (!created) return Error(created.error());
                   auto html = stmt->column_text(2);
                   if (!html) return Error(html.error());
                   return SearchEntry{std::move(*query), std::move(*created), std::move(*html)};
                 });
}

std::expected<std::vector<SearchSummary>, std::string> search_list(SearchDb& db) {
  return with_db(db, kSearchUnavailable, [&](sqlite3* conn) {
    return query_map<SearchSummary>(conn, kListSql, map_search_row);
  });
}

std::expected<void, std::string> search_delete(SearchDb& db, const std::string& key) {
  // Deleting a key that is not present still succeeds, because the DELETE simply affects no rows.
  return with_db(db, kSearchUnavailable,
                 [&](sqlite3* conn) { return execute(conn, kDeleteSql, {&key}); });
}

std::expected<void, std::string> kv_set(SearchDb& db, const std::string& key,
                                        const std::string& value) {
  return with_db(db, kKvUnavailable, [&](sqlite3* conn) {
    // Replaces any existing value for the key.
    return execute(conn, kKvSetSql, {&key, &value});
  });
}

std::expected<std::optional<std::string>, std::string> kv_get(SearchDb& db,
                                                              const std::string& key) {
  return with_db(db, kKvUnavailable,
                 [&](sqlite3* conn) -> std::expected<std::optional<std::string>, std::string> {
                   auto stmt = prepare(conn, kKvGetSql);
                   if (!stmt) return Error(stmt.error());
                   if (auto bound = stmt->bind_text(1, key); !bound) return Error(bound.error());
                   auto has_row = stmt->step();
                   if (!has_row) return Error(has_row.error());
                   // An absent key gives an empty optional, not an error.
                   if (!*has_row) return std::optional<std::string>();
                   auto value = stmt->column_text(0);
                   if (!value) return Error(value.error());
                   return std::optional<std::string>(std::move(*value));
                 });
}

std::expected<std::vector<KvPair>, std::string> kv_all(SearchDb& db) {
  return with_db(db, kKvUnavailable,
                 [&](sqlite3* conn) { return query_map<KvPair>(conn, kKvAllSql, map_kv_row); });
}

std::string write_search_summaries(const std::vector<SearchSummary>& list) {
  // Starting from array() makes an empty list serialize as [].
  OrderedJson out = OrderedJson::array();
  for (const auto& s : list) {
    out.push_back(OrderedJson{{"key", s.key}, {"query", s.query}, {"created", s.created}});
  }
  return write_json(out);
}

std::string write_search_entry(const std::optional<SearchEntry>& entry) {
  // A missing entry writes the JSON literal null, so the page receives null instead of an error.
  if (!entry) return "null";
  return write_json(
      OrderedJson{{"query", entry->query}, {"created", entry->created}, {"html", entry->html}});
}

std::string write_kv_pairs(const std::vector<KvPair>& list) {
  OrderedJson out = OrderedJson::array();
  // Each pair becomes an object with key written before value.
  for (const auto& p : list) out.push_back(OrderedJson{{"key", p.key}, {"value", p.value}});
  return write_json(out);
}

}  // namespace lumara
