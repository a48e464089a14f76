// The Quran commands over the read-only Quran resource database, and the readiness check that the
// Quran and hadith commands share.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/shared_states.h"

namespace lumara {

// One verse as a command result.
struct Ayah {
  std::uint16_t surah = 0;
  std::uint16_t ayah = 0;
  std::string ar;  // Uthmani text
  std::string en;  // the chosen translation, or empty when it has no row for the verse
};

inline constexpr std::string_view AYAH_SELECT_SQL =
    "SELECT a.surah, a.ayah, a.text_uthmani, COALESCE(t.text,'') FROM ayah a LEFT JOIN "
    "ayah_translation t ON t.surah=a.surah AND t.ayah=a.ayah AND t.translator=?1";
inline constexpr std::string_view AYAH_SURAH_WHERE = " WHERE a.surah=?2 ORDER BY a.ayah";
inline constexpr std::string_view AYAH_JUZ_WHERE =
    " WHERE (a.surah*1000 + a.ayah) >= ?2 AND (a.surah*1000 + a.ayah) < ?3 ORDER BY a.surah, "
    "a.ayah";
inline constexpr std::string_view AYAH_SEARCH_SQL =
    "SELECT ayah_fts.surah, ayah_fts.ayah, a.text_uthmani, COALESCE(t.text,'') FROM ayah_fts JOIN "
    "ayah a ON a.surah=ayah_fts.surah AND a.ayah=ayah_fts.ayah LEFT JOIN ayah_translation t ON "
    "t.surah=ayah_fts.surah AND t.ayah=ayah_fts.ayah AND t.translator=?1 WHERE ayah_fts MATCH ?2 "
    "ORDER BY rank LIMIT ?3";
static_assert(AYAH_SELECT_SQL.size() == 157);
static_assert(AYAH_SURAH_WHERE.size() == 33);
static_assert(AYAH_JUZ_WHERE.size() == 94);
static_assert(AYAH_SEARCH_SQL.size() == 297);

// Verse position (surah*1000 + ayah) of the first verse of each juz; entry j-1 is juz j.
inline constexpr std::array<std::uint32_t, 30> JUZ_STARTS = {
    1001,  2142,  2253,  3093,  4024,  4148,  5082,  6111,  7088,  8041,
    9093,  11006, 12053, 15001, 17001, 18075, 21001, 23001, 25021, 27056,
    29046, 33031, 36028, 39032, 41047, 46001, 51031, 58001, 67001, 78001,
};
// Juz 30 runs to the end of the Quran.
inline constexpr std::uint32_t kLastJuzEnd = 4294967295u;

inline constexpr std::string_view kQuranUnavailable = "Qur'an DB unavailable";
inline constexpr std::string_view kJuzOutOfRange = "juz out of range 1..=30";
inline constexpr std::uint32_t kQuranSearchMaxLimit = 100;

// A positional SQL parameter: text, or a 64-bit integer.
using SqlParam = std::variant<std::string, std::int64_t>;

// The readiness check: true when the lock is not poisoned, the holder has a connection and the
// database answers: each of `probes` (a one-row read of a table the commands use) runs without
// error. A text file, a truncated or an empty database is not ready.
bool db_ready(DbHolder& holder, std::span<const std::string_view> probes);

// The tables and columns the Quran commands read.
inline constexpr std::array<std::string_view, 3> QURAN_READY_PROBES = {
    "SELECT surah, ayah, text_uthmani FROM ayah LIMIT 1",
    "SELECT surah, ayah, translator, text FROM ayah_translation LIMIT 1",
    "SELECT surah, ayah FROM ayah_fts LIMIT 1",
};

// The edition key bound as ?1: "Kasmandi" and "Dovrel" exactly as written; anything else, and no
// edition, gives the default "Brenwick".
std::string resolve_translator(std::optional<std::string> edition);

// Prepares `sql`, binds `params` in order, and maps every row; the first error ends the query
// with the engine's text and no rows.
std::expected<std::vector<Ayah>, std::string> run_ayah_query(sqlite3* db, std::string_view sql,
                                                             const std::vector<SqlParam>& params);

// Columns 0 and 1 must be integers (their low 16 bits are kept), 2 and 3 UTF-8 text.
std::expected<Ayah, std::string> read_ayah_row(const Statement& row);

// Compact JSON array of {"surah","ayah","ar","en"} objects.
std::string serialize_ayah(const std::vector<Ayah>& verses);

bool quran_ready(QuranDb& db);
std::expected<std::vector<Ayah>, std::string> quran_surah(QuranDb& db, std::uint16_t surah,
                                                          std::optional<std::string> edition);
std::expected<std::vector<Ayah>, std::string> quran_juz(QuranDb& db, std::uint16_t juz,
                                                        std::optional<std::string> edition);
std::expected<std::vector<Ayah>, std::string> quran_search(QuranDb& db, const std::string& query,
                                                           std::uint32_t limit,
                                                           std::optional<std::string> edition);

}  // namespace lumara
