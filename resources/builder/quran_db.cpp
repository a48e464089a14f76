/*
 * Builds the Quran resource database from content whose verses and translations are already
 * parsed. write_quran_db first checks that each translation list has one entry per verse. It then
 * recreates the file and creates the schema. Inside one transaction, insert_verses writes each
 * verse into `ayah`, three rows into `ayah_translation` and one row into `ayah_fts`. After the
 * commit the code optimizes the full-text index, runs check_count self-checks, compacts the file
 * and closes it, which only succeeds once every prepared statement is gone.
 */
#include "quran_db.h"

#include "concat.h"
#include "sqlite_writer.h"
#include "text/arabic_text.h"

namespace lumara::builder {
namespace {

// `ayah_fts` indexes every text a user may search in: the source's unvowelled Arabic and the
// Uthmani text, both put through the host's `normalize_quran_arabic` as its query terms are (the
// two differ where a written alef stands for the Uthmani superscript alef, and in how hamza is
// written), and the three translations as they are. `surah` and `ayah` are stored unindexed as
// integers for the join.
constexpr const char* kSchema = R"sql(
CREATE TABLE ayah (
  surah INTEGER NOT NULL,
  ayah INTEGER NOT NULL,
  text_uthmani TEXT NOT NULL,
  text_simple TEXT NOT NULL,
  PRIMARY KEY (surah, ayah)
) WITHOUT ROWID;
CREATE INDEX ayah_position ON ayah (surah * 1000 + ayah);
CREATE TABLE ayah_translation (
  surah INTEGER NOT NULL,
  ayah INTEGER NOT NULL,
  translator TEXT NOT NULL,
  text TEXT,
  PRIMARY KEY (surah, ayah, translator)
) WITHOUT ROWID;
CREATE VIRTUAL TABLE ayah_fts USING fts5 (
  surah UNINDEXED,
  ayah UNINDEXED,
  ar_simple_folded,
  ar_uthmani_folded,
  en_brenwick,
  en_dovrel,
  ur_kasmandi,
  tokenize = 'unicode61 remove_diacritics 2'
);
)sql";

// Passes only when the query yields a row whose first column equals `expected`. An empty result
// counts as a failure and reports `what`. Prepare and step errors are passed on with the engine's
// text.
std::expected<void, std::string> check_count(WriterDb& db, const char* sql, std::int64_t expected,
                                             std::string_view what) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(stmt.error());
  auto row = stmt->step();
  if (!row) return std::unexpected(row.error());
  if (!*row || stmt->column_int64(0) != expected) {
    return std::unexpected(concat("self-check failed: ", what));
  }
  return {};
}

// Statements live only inside this function, so the connection can be closed afterwards.
std::expected<void, std::string> insert_verses(WriterDb& db, const QuranContent& content) {
  // Each statement is prepared once and reused for every row. run() resets it and clears its
  // bindings, so each verse binds from scratch.
  auto insert_ayah = db.prepare(
      "INSERT INTO ayah (surah, ayah, text_uthmani, text_simple) VALUES (?1, ?2, ?3, ?4)");
  auto insert_translation = db.prepare(
      "INSERT INTO ayah_translation (surah, ayah, translator, text) VALUES (?1, ?2, ?3, ?4)");
  auto insert_fts = db.prepare(
      "INSERT INTO ayah_fts (surah, ayah, ar_simple_folded, ar_uthmani_folded, en_brenwick, "
      "en_dovrel, ur_kasmandi) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!insert_ayah) return std::unexpected(insert_ayah.error());
  if (!insert_translation) return std::unexpected(insert_translation.error());
  if (!insert_fts) return std::unexpected(insert_fts.error());

  // The three translation lists are indexed with `i` without a check here. write_quran_db rejects
  // lists of another length before calling this.
  for (std::size_t i = 0; i < content.verses.size(); ++i) {
    const QuranVerse& verse = content.verses[i];
    auto& ayah = *insert_ayah;
    if (auto r = ayah.bind_int64(1, verse.surah); !r) return r;
    if (auto r = ayah.bind_int64(2, verse.ayah); !r) return r;
    if (auto r = ayah.bind_text(3, verse.text_uthmani); !r) return r;
    if (auto r = ayah.bind_text(4, verse.text_simple); !r) return r;
    if (auto r = ayah.run(); !r) return r;

    // The key goes into the `translator` column, so each verse gets one row per edition. The
    // second self-check counts exactly three translators that cover every verse.
    const std::pair<const char*, const std::string*> editions[] = {
        {"Brenwick", &content.brenwick[i]},
        {"Dovrel", &content.dovrel[i]},
        {"Kasmandi", &content.kasmandi[i]},
    };
    for (const auto& [key, text] : editions) {
      auto& t = *insert_translation;
      if (auto r = t.bind_int64(1, verse.surah); !r) return r;
      if (auto r = t.bind_int64(2, verse.ayah); !r) return r;
      if (auto r = t.bind_text(3, key); !r) return r;
      if (auto r = t.bind_text(4, *text); !r) return r;
      if (auto r = t.run(); !r) return r;
    }

    auto& fts = *insert_fts;
    // Bound as 64-bit integers so the UNINDEXED columns keep integer type, which the third
    // self-check verifies with typeof.
    if (auto r = fts.bind_int64(1, verse.surah); !r) return r;
    if (auto r = fts.bind_int64(2, verse.ayah); !r) return r;
    // The folded string is a temporary. That is fine because bind_text uses SQLITE_TRANSIENT, so
    // SQLite copies the bytes before the call returns.
    if (auto r = fts.bind_text(3, normalize_quran_arabic(verse.text_simple)); !r) return r;
    if (auto r = fts.bind_text(4, normalize_quran_arabic(verse.text_uthmani)); !r) return r;
    if (auto r = fts.bind_text(5, content.brenwick[i]); !r) return r;
    if (auto r = fts.bind_text(6, content.dovrel[i]); !r) return r;
    if (auto r = fts.bind_text(7, content.kasmandi[i]); !r) return r;
    if (auto r = fts.run(); !r) return r;
  }

  return {};
}

}  // namespace

std::expected<void, std::string> write_quran_db(const std::string& path,
                                                const QuranContent& content) {
  const std::size_t count = content.verses.size();
  if (content.brenwick.size() != count || content.dovrel.size() != count ||
      content.kasmandi.size() != count) {
    return std::unexpected(std::string("translations do not line up with the verses"));
  }
  auto db = WriterDb::create(path);
  if (!db) return std::unexpected(db.error());
  // With no journal and no syncing, a build that stops partway leaves an incomplete file at
  // `path`. WriterDb::create deletes that file on the next run.
  if (auto r = db->exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"); !r) return r;
  if (auto r = db->exec(kSchema); !r) return r;
  if (auto r = db->exec("BEGIN"); !r) return r;

  // On error this returns before COMMIT, and `db`'s destructor closes the connection.
  if (auto r = insert_verses(*db, content); !r) return r;
  if (auto r = db->exec("COMMIT"); !r) return r;
  // FTS5's 'optimize' merges the index into one b-tree, and ANALYZE gathers planner statistics.
  // Both run after COMMIT, so they see every row.
  if (auto r = db->exec("INSERT INTO ayah_fts (ayah_fts) VALUES ('optimize'); ANALYZE;"); !r) {
    return r;
  }

  const auto n = static_cast<std::int64_t>(count);
  if (auto r = check_count(*db, "SELECT count(*) FROM ayah", n, "ayah rows"); !r) return r;
  // Counts the translators whose row count equals the verse count. Three editions covering every
  // verse give 3. A missing row or a fourth translator changes the result.
  if (auto r = check_count(*db,
                           "SELECT count(*) FROM (SELECT translator FROM ayah_translation "
                           "GROUP BY translator HAVING count(*) = (SELECT count(*) FROM ayah))",
                           3, "one translation row per verse and edition");
      !r) {
    return r;
  }
  if (auto r = check_count(*db,
                           "SELECT count(*) FROM ayah_fts WHERE typeof(surah) = 'integer' "
                           "AND typeof(ayah) = 'integer'",
                           n, "integer surah and ayah in ayah_fts");
      !r) {
    return r;
  }
  // VACUUM cannot run inside a transaction, so it comes after COMMIT and the checks.
  if (auto r = db->exec("VACUUM"); !r) return r;
  // Every statement lived in insert_verses or check_count and is finalized by now, so close does
  // not fail on open statements.
  return db->close();
}

}  // namespace lumara::builder
