/*
 * Searches the hadith database. The query is turned into a full-text match term and the limit is
 * clamped; then, under the database's lock, one prepared statement is stepped row by row and each
 * row is read into a hit. The hits serialize to a compact JSON array. A failing step ends the
 * search with that step's error, not with a partial list.
 */
#include "commands/hadith.h"

#include <algorithm>

#include "commands/quran.h"
#include "dispatch/json_write.h"
#include "text/arabic_text.h"

namespace lumara {

namespace {

using Error = std::unexpected<std::string>;

}  // namespace

std::expected<HadithHit, std::string> read_hadith_hit_row(const Statement& row) {
  HadithHit hit;
  auto coll = row.column_text(0);
  if (!coll) return Error(coll.error());
  hit.coll = std::move(*coll);
  auto coll_en = row.column_text(1);
  if (!coll_en) return Error(coll_en.error());
  hit.coll_en = std::move(*coll_en);
  auto number = row.column_int64(2);
  if (!number) return Error(number.error());
  // The integer column becomes decimal text, e.g. 1234 becomes "1234".
  hit.num = std::to_string(*number);
  hit.grade = "Sahih";
  auto grader = row.column_text(4);
  if (!grader) return Error(grader.error());
  hit.grader = std::move(*grader);
  auto text = row.column_text(3);
  if (!text) return Error(text.error());
  hit.text = std::move(*text);
  return hit;
}

std::string serialize_hadith_hit(const std::vector<HadithHit>& hits) {
  OrderedJson list = OrderedJson::array();
  for (const HadithHit& hit : hits) {
    // OrderedJson keeps insertion order, so each object's keys appear as they are written here.
    OrderedJson item;
    item["coll"] = hit.coll;
    item["coll_en"] = hit.coll_en;
    item["num"] = hit.num;
    item["grade"] = hit.grade;
    item["grader"] = hit.grader;
    item["text"] = hit.text;
    list.push_back(std::move(item));
  }
  return write_json(list);
}

bool hadith_ready(HadithDb& db) {
  return db_ready(db, HADITH_READY_PROBES);
}

std::expected<std::vector<HadithHit>, std::string> hadith_search(HadithDb& db,
                                                                 const std::string& query,
                                                                 std::uint32_t limit) {
  // Normalisation and term building happen before the lock: no term, no database access.
  const std::string match = build_hadith_match(query);
  // A query that yields no match term answers an empty list and never takes the lock.
  if (match.empty()) return std::vector<HadithHit>{};
  // Clamped to 1..50: a limit of 0 asks for 1 row, 200 asks for 50, and 20 stays 20.
  const std::uint32_t effective = limit == 0 ? 1 : std::min(limit, kHadithSearchMaxLimit);
  return with_db(db, kHadithUnavailable,
                 [&](sqlite3* conn) -> std::expected<std::vector<HadithHit>, std::string> {
                   auto stmt = prepare(conn, HADITH_SEARCH_SQL);
                   if (!stmt) return Error(stmt.error());
                   if (auto bound = stmt->bind_text(1, match); !bound) return Error(bound.error());
                   if (auto bound = stmt->bind_int64(2, effective); !bound)
                     return Error(bound.error());
                   std::vector<HadithHit> hits;
                   for (;;) {
                     auto has_row = stmt->step();
                     if (!has_row) return Error(has_row.error());
                     // step answers false once the rows run out; the hits gathered so far, at most
                     // `effective` of them in rank order, are the result.
                     if (!*has_row) return hits;
                     auto hit = read_hadith_hit_row(*stmt);
                     if (!hit) return Error(hit.error());
                     hits.push_back(std::move(*hit));
                   }
                 });
}

}  // namespace lumara
