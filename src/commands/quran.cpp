/*
 * Answers the Quran commands by running parameterised SQL against the Quran database and turning
 * each result row into an Ayah. Each command resolves the translator key and builds its statement
 * from AYAH_SELECT_SQL plus a WHERE tail. It then runs the statement through with_db with
 * kQuranUnavailable, and with_db passes the connection to a lambda. run_ayah_query binds the
 * parameters in order, steps through every row and maps each one with read_ayah_row. Juz lookups
 * turn the juz number into a half-open range of verse positions from JUZ_STARTS before the
 * database is touched.
 */
#include "commands/quran.h"

#include <algorithm>
#include <mutex>

#include "dispatch/json_write.h"
#include "text/quran_terms.h"

namespace lumara {

namespace {

using Error = std::unexpected<std::string>;

// Concatenates a SELECT head and a WHERE tail into one statement; reserving the combined size
// first lets both appends fit in one allocation.
std::string joined(std::string_view head, std::string_view tail) {
  std::string sql;
  sql.reserve(head.size() + tail.size());
  sql += head;
  sql += tail;
  return sql;
}

}  // namespace

// Holds the holder's mutex for the whole check, so probes never run on the connection at the same
// time as a command that also takes this mutex.
bool db_ready(DbHolder& holder, std::span<const std::string_view> probes) {
  std::lock_guard<std::mutex> lock(holder.mutex);
  if (holder.poisoned || holder.conn == nullptr) return false;
  for (const std::string_view sql : probes) {
    auto statement = prepare(holder.conn.get(), sql);
    // Only the success of step() is tested, not whether it found a row: a probe on an existing but
    // empty table still counts, while a missing table fails at prepare.
    if (!statement || !statement->step()) return false;
  }
  return true;
}

std::string resolve_translator(std::optional<std::string> edition) {
  // An empty optional compares unequal to every string literal, so no edition falls through to the
  // default.
  const std::optional<std::string> owned = std::move(edition);
  if (owned == "Kasmandi") return "Kasmandi";
  if (owned == "Dovrel") return "Dovrel";
  return "Brenwick";
}

std::expected<Ayah, std::string> read_ayah_row(const Statement& row) {
  auto surah = row.column_int64(0);
  if (!surah) return Error(surah.error());
  auto ayah = row.column_int64(1);
  if (!ayah) return Error(ayah.error());
  auto ar = row.column_text(2);
  if (!ar) return Error(ar.error());
  auto en = row.column_text(3);
  if (!en) return Error(en.error());
  // For example, a stored surah of 65537 keeps its low 16 bits and comes back as 1.
  return Ayah{static_cast<std::uint16_t>(*surah), static_cast<std::uint16_t>(*ayah), std::move(*ar),
              std::move(*en)};
}

std::expected<std::vector<Ayah>, std::string> run_ayah_query(sqlite3* db, std::string_view sql,
                                                             const std::vector<SqlParam>& params) {
  auto stmt = prepare(db, sql);
  if (!stmt) return Error(stmt.error());
  // Checking the statement's placeholder count against params.size() rejects a mismatched SQL and
  // parameter list before binding; the juz query has ?1 to ?3 and needs exactly three values.
  if (static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt->raw())) != params.size()) {
    return Error("Wrong number of parameters passed to query. Got " +
                 std::to_string(params.size()) + ", needed " +
                 std::to_string(sqlite3_bind_parameter_count(stmt->raw())));
  }
  // SQLite bind indexes start at 1, so the first param fills ?1.
  int index = 1;
  for (const SqlParam& param : params) {
    auto bound = std::holds_alternative<std::string>(param)
                     ? stmt->bind_text(index, std::get<std::string>(param))
                     : stmt->bind_int64(index, std::get<std::int64_t>(param));
    if (!bound) return Error(bound.error());
    ++index;
  }
  std::vector<Ayah> verses;
  for (;;) {
    auto has_row = stmt->step();
    if (!has_row) return Error(has_row.error());
    // A false step means the statement is finished; the verses collected so far are returned, an
    // empty vector when nothing matched.
    if (!*has_row) return verses;
    auto verse = read_ayah_row(*stmt);
    if (!verse) return Error(verse.error());
    verses.push_back(std::move(*verse));
  }
}

std::string serialize_ayah(const std::vector<Ayah>& verses) {
  // Starting from array() makes an empty verse list serialize as [] rather than null.
  OrderedJson list = OrderedJson::array();
  for (const Ayah& verse : verses) {
    OrderedJson item;
    item["surah"] = verse.surah;
    item["ayah"] = verse.ayah;
    item["ar"] = verse.ar;
    item["en"] = verse.en;
    list.push_back(std::move(item));
  }
  return write_json(list);
}

bool quran_ready(QuranDb& db) {
  return db_ready(db, QURAN_READY_PROBES);
}

std::expected<std::vector<Ayah>, std::string> quran_surah(QuranDb& db, std::uint16_t surah,
                                                          std::optional<std::string> edition) {
  return with_db(db, kQuranUnavailable, [&](sqlite3* conn) {
    const std::string translator = resolve_translator(std::move(edition));
    // Binds the translator as ?1 and the surah as ?2; a surah with no rows gives an empty list,
    // not an error.
    return run_ayah_query(conn, joined(AYAH_SELECT_SQL, AYAH_SURAH_WHERE),
                          {translator, std::int64_t{surah}});
  });
}

std::expected<std::vector<Ayah>, std::string> quran_juz(QuranDb& db, std::uint16_t juz,
                                                        std::optional<std::string> edition) {
  // Unsigned 16-bit arithmetic: juz 0 wraps to 65535 and is out of range like juz 31.
  const auto index = static_cast<std::uint16_t>(juz - 1);
  // Juz 1 maps to index 0; any index of 30 or more is rejected here without taking the database.
  if (index >= JUZ_STARTS.size()) return Error(std::string(kJuzOutOfRange));
  const std::uint32_t start = JUZ_STARTS[index];
  const std::size_t next = std::size_t{index} + 1;
  // The range is half-open to match AYAH_JUZ_WHERE's >= and <. Juz 5 runs from 4024 (surah 4, ayah
  // 24) up to but not including 4148, and juz 30 ends at kLastJuzEnd.
  const std::uint32_t end = next < JUZ_STARTS.size() ? JUZ_STARTS[next] : kLastJuzEnd;
  return with_db(db, kQuranUnavailable, [&](sqlite3* conn) {
    const std::string translator = resolve_translator(std::move(edition));
    return run_ayah_query(conn, joined(AYAH_SELECT_SQL, AYAH_JUZ_WHERE),
                          {translator, std::int64_t{start}, std::int64_t{end}});
  });
}

std::expected<std::vector<Ayah>, std::string> quran_search(QuranDb& db, const std::string& query,
                                                           std::uint32_t limit,
                                                           std::optional<std::string> edition) {
  // The terms are built before the lock: a query without terms never touches the database.
  const std::string match = build_quran_match(query);
  // The result is a successful empty list, not an error.
  if (match.empty()) return std::vector<Ayah>{};
  // A limit of 0 becomes 1, and anything above kQuranSearchMaxLimit is cut down to it: 0 gives 1,
  // 50 stays 50, and 500 gives 100.
  const std::uint32_t effective = limit == 0 ? 1 : std::min(limit, kQuranSearchMaxLimit);
  const std::string translator = resolve_translator(std::move(edition));
  return with_db(db, kQuranUnavailable, [&](sqlite3* conn) {
    return run_ayah_query(conn, AYAH_SEARCH_SQL, {translator, match, std::int64_t{effective}});
  });
}

}  // namespace lumara
