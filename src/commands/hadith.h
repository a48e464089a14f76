// The hadith commands over the read-only hadith resource database.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/shared_states.h"

namespace lumara {

// One local hadith search hit. Every hit the host returns is labelled "Sahih": the database
// holds only sahih hadith in its searchable set.
struct HadithHit {
  std::string coll;     // collection key
  std::string coll_en;  // English name of the collection
  std::string num;      // hadith number as decimal text
  std::string grade;    // always "Sahih"
  std::string grader;   // the grader named for the collection
  std::string text;     // Arabic text
};

inline constexpr std::string_view HADITH_SEARCH_SQL =
    "SELECT h.collection_id, c.name_en, h.number, h.text_ar, c.grader FROM hadith_fts f JOIN "
    "hadith_surfaceable h ON h.id = f.hadith_id JOIN collection c ON c.id = h.collection_id WHERE "
    "hadith_fts MATCH ?1 ORDER BY rank LIMIT ?2";
static_assert(HADITH_SEARCH_SQL.size() == 223);

inline constexpr std::string_view kHadithUnavailable = "Hadith DB unavailable";
inline constexpr std::uint32_t kHadithSearchMaxLimit = 50;

// Columns read in the order 0, 1, 2, 4, 3: collection, English name, number (an integer), grader,
// text; the first failing column is the error.
std::expected<HadithHit, std::string> read_hadith_hit_row(const Statement& row);

// Compact JSON array of {"coll","coll_en","num","grade","grader","text"} objects.
std::string serialize_hadith_hit(const std::vector<HadithHit>& hits);

// The tables and columns the hadith search reads.
inline constexpr std::array<std::string_view, 3> HADITH_READY_PROBES = {
    "SELECT hadith_id FROM hadith_fts LIMIT 1",
    "SELECT id, collection_id, number, text_ar FROM hadith_surfaceable LIMIT 1",
    "SELECT id, name_en, grader FROM collection LIMIT 1",
};

bool hadith_ready(HadithDb& db);
std::expected<std::vector<HadithHit>, std::string> hadith_search(HadithDb& db,
                                                                 const std::string& query,
                                                                 std::uint32_t limit);

}  // namespace lumara
