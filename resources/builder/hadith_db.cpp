/*
 * Builds the hadith SQLite database. write_hadith_db creates the file and applies the schema,
 * then, inside one transaction, insert_records fills the collection, hadith, grade and FTS5
 * tables, and afterwards the index is optimised, statistics gathered and the file vacuumed.
 * Collection rows come first, from collection_graders, which derives each collection's grader text
 * from the records themselves. Hadith ids run 1, 2, 3… in record order and are shared by the grade
 * and index rows of the same hadith. Only records that is_surfaceable accepts get sahih = 1 and an
 * index row, so the view and the index hold the same set.
 */
#include "hadith_db.h"

#include <algorithm>
#include <map>
#include <set>

#include "sqlite_writer.h"
#include "text/arabic_text.h"

namespace lumara::builder {
namespace {

// `hadith_surfaceable` is a view over the sahih hadith; only they are indexed, so every hit the
// host can return is one it may label "Sahih". The prefix indexes serve the host's term*
// queries of 2 to 4 letters without scanning the term list.
constexpr const char* kSchema = R"sql(
CREATE TABLE collection (
  id TEXT PRIMARY KEY NOT NULL,
  name_en TEXT NOT NULL,
  grader TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE hadith (
  id INTEGER PRIMARY KEY,
  collection_id TEXT NOT NULL REFERENCES collection (id),
  number INTEGER,
  number_text TEXT NOT NULL,
  text_ar TEXT NOT NULL,
  text_en TEXT,
  sahih INTEGER NOT NULL
);
CREATE TABLE hadith_grade (
  hadith_id INTEGER NOT NULL REFERENCES hadith (id),
  grader TEXT NOT NULL,
  grade TEXT NOT NULL
);
CREATE INDEX hadith_grade_by_hadith ON hadith_grade (hadith_id);
CREATE VIEW hadith_surfaceable AS
  SELECT id, collection_id, number, number_text, text_ar, text_en FROM hadith WHERE sahih = 1;
CREATE VIRTUAL TABLE hadith_fts USING fts5 (
  hadith_id UNINDEXED,
  text_norm,
  tokenize = 'unicode61',
  prefix = '2 3 4'
);
)sql";

// The grader named for a collection: its compiler when it is sahih as a whole; otherwise the
// graders that every surfaced hadith of it lists (each of whom graded that hadith sahih), in
// the order first seen, joined by ", ".
std::map<std::string, std::string> collection_graders(const std::vector<HadithRecord>& records) {
  // Per collection graded hadith by hadith, the graders common to every surfaceable hadith seen so
  // far, kept in the order of the first such hadith's grades.
  std::map<std::string, std::vector<std::string>> common;
  std::set<std::string> seen;
  for (const HadithRecord& record : records) {
    if (collection_info(record.collection).sahih_as_whole || !is_surfaceable(record)) continue;
    std::vector<std::string> graders;
    for (const HadithGrade& g : record.grades) {
      // A grader listed twice on one hadith is kept once.
      if (std::ranges::find(graders, g.grader) == graders.end()) graders.push_back(g.grader);
    }
    // The first surfaceable hadith of a collection seeds its list and each later one intersects
    // it: A lists X, Y and B lists Y, Z, so the list becomes Y.
    auto [it, inserted] = common.try_emplace(record.collection, graders);
    if (!inserted) {
      std::erase_if(it->second, [&](const std::string& grader) {
        return std::ranges::find(graders, grader) == graders.end();
      });
    }
  }
  std::map<std::string, std::string> out;
  // A second pass over all records gives every collection present a row, including those with no
  // surfaceable hadith, whose list from common[] is empty and whose grader text is therefore
  // empty.
  for (const HadithRecord& record : records) {
    const CollectionInfo info = collection_info(record.collection);
    if (out.contains(info.id)) continue;
    // Non-sahih-as-whole collections have an empty compiler, so names join without a leading
    // separator: common X, Y gives "X, Y".
    std::string grader = info.compiler;
    if (!info.sahih_as_whole) {
      for (const std::string& name : common[info.id]) {
        if (!grader.empty()) grader += ", ";
        grader += name;
      }
    }
    out[info.id] = grader;
  }
  return out;
}

std::expected<void, std::string> insert_records(WriterDb& db,
                                                const std::vector<HadithRecord>& records) {
  // All four statements are prepared before any row is written, so a failed preparation aborts
  // with that statement's error and nothing inserted.
  auto insert_collection =
      db.prepare("INSERT INTO collection (id, name_en, grader) VALUES (?1, ?2, ?3)");
  auto insert_hadith = db.prepare(
      "INSERT INTO hadith (id, collection_id, number, number_text, text_ar, text_en, sahih) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  auto insert_grade =
      db.prepare("INSERT INTO hadith_grade (hadith_id, grader, grade) VALUES (?1, ?2, ?3)");
  auto insert_fts = db.prepare("INSERT INTO hadith_fts (hadith_id, text_norm) VALUES (?1, ?2)");
  for (const auto* stmt : {&insert_collection, &insert_hadith, &insert_grade, &insert_fts}) {
    if (!*stmt) return std::unexpected(stmt->error());
  }

  // One row per collection, in the map's id order.
  for (const auto& [id, grader] : collection_graders(records)) {
    const CollectionInfo info = collection_info(id);
    auto& c = *insert_collection;
    if (auto r = c.bind_text(1, info.id); !r) return r;
    if (auto r = c.bind_text(2, info.name_en); !r) return r;
    if (auto r = c.bind_text(3, grader); !r) return r;
    if (auto r = c.run(); !r) return r;
  }

  // Each statement is reused row after row, with every parameter bound again before each run.
  std::int64_t id = 0;
  for (const HadithRecord& record : records) {
    ++id;
    const bool sahih = is_surfaceable(record);
    auto& h = *insert_hadith;
    if (auto r = h.bind_int64(1, id); !r) return r;
    if (auto r = h.bind_text(2, record.collection); !r) return r;
    // A record without a leading integer stores NULL here while number_text keeps the source's
    // wording.
    if (auto r = record.number ? h.bind_int64(3, *record.number) : h.bind_null(3); !r) return r;
    if (auto r = h.bind_text(4, record.number_text); !r) return r;
    if (auto r = h.bind_text(5, record.text_ar); !r) return r;
    if (auto r = record.text_en ? h.bind_text(6, *record.text_en) : h.bind_null(6); !r) return r;
    if (auto r = h.bind_int64(7, sahih ? 1 : 0); !r) return r;
    if (auto r = h.run(); !r) return r;

    // Grades are stored for every hadith, surfaceable or not.
    for (const HadithGrade& grade : record.grades) {
      auto& g = *insert_grade;
      if (auto r = g.bind_int64(1, id); !r) return r;
      if (auto r = g.bind_text(2, grade.grader); !r) return r;
      if (auto r = g.bind_text(3, grade.grade); !r) return r;
      if (auto r = g.run(); !r) return r;
    }

    // Only sahih records reach the index, so any search hit is a row of hadith_surfaceable.
    if (!sahih) continue;
    auto& f = *insert_fts;
    if (auto r = f.bind_int64(1, id); !r) return r;
    // The index holds the normalised, re-split text, not text_ar as stored.
    if (auto r = f.bind_text(2, hadith_index_text(record.text_ar)); !r) return r;
    if (auto r = f.run(); !r) return r;
  }
  return {};
}

}  // namespace

// Pieces are joined by one blank with none at either end; text with no pieces yields an empty
// string.
std::string hadith_index_text(std::string_view text_ar) {
  const std::string normalized = normalize_arabic(text_ar);
  ArabicTermCursor cursor{normalized};
  std::string out;
  out.reserve(normalized.size());
  while (const auto piece = next_arabic_term(cursor)) {
    if (!out.empty()) out += ' ';
    out += *piece;
  }
  return out;
}

std::expected<void, std::string> write_hadith_db(const std::string& path,
                                                 const std::vector<HadithRecord>& records) {
  auto db = WriterDb::create(path);
  if (!db) return std::unexpected(db.error());
  // Journalling and syncing are off for speed, so a file from an interrupted build is fit only to
  // be discarded.
  if (auto r = db->exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"); !r) return r;
  if (auto r = db->exec(kSchema); !r) return r;
  // One transaction around all inserts makes them commit together instead of one commit per
  // insert.
  if (auto r = db->exec("BEGIN"); !r) return r;
  if (auto r = insert_records(*db, records); !r) return r;
  if (auto r = db->exec("COMMIT"); !r) return r;
  // After the commit, the FTS5 'optimize' command merges the index's segments and ANALYZE records
  // statistics for the query planner; VACUUM, which cannot run inside a transaction, then rewrites
  // the file compactly.
  if (auto r = db->exec("INSERT INTO hadith_fts (hadith_fts) VALUES ('optimize'); ANALYZE;"); !r) {
    return r;
  }
  if (auto r = db->exec("VACUUM"); !r) return r;
  // The close result is returned so a failure at the very end is still reported.
  return db->close();
}

}  // namespace lumara::builder
