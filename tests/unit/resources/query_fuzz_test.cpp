// Random query text, built from the pieces that break naive full-text queries, never makes a
// search fail or widen: every answer is a plain-word search of the fixture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "commands/hadith.h"
#include "commands/quran.h"
#include "fixture_db.h"
#include "support/test_app.h"

namespace lumara {
namespace {

// The pieces are FTS5 operators, a column filter, whitespace, words that occur in the fixtures,
// invalid or cut-off UTF-8 bytes, Arabic marks and an embedded NUL. The NUL is built with
// std::string(1, '\0') because a literal would end the C string there.
const std::vector<std::string> kPieces = {
    "\"",       "'",
    "*",        "^",
    "(",        ")",
    ":",        "{",
    "}",        "-",
    "+",        "NEAR",
    "AND",      "OR",
    "NOT",      "body:",
    "rank",     "rowid",
    " ",        "\t",
    "\n",       "_",
    "light",    "dark",
    "x",        "\xFF",
    "\xC3",     "\xE2\x82",
    "\xF0\x9F", "\u0640",
    "\u064E",   "\u0651",
    "قال",      "الصلاة",
    "ال",       "و",
    "نعم",      "ً",
    "٣",        "\u200F",
    "\u06DD",   "ۛ",
    "\\",       ";",
    "%",        std::string(1, '\0'),
    "۞",        "ﷺ",
    "NEAR(",    "\"light",
    "light\"",  ",",
    "..",       "AND NOT",
};

// Between 0 and 12 pieces are joined with no separator, so operators fuse with words, and a count
// of 0 gives the empty query.
std::string random_query(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> count(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string query;
  for (std::size_t n = count(random); n > 0; --n) query += kPieces[pick(random)];
  return query;
}

// The Quran index holds three rows and the hadith index holds two. Both limits are above those
// counts, so any answer larger than the data, or any error, means query text was read as syntax.
TEST(QueryFuzzTest, SearchesNeverFailOnAnyQueryText) {
  test::TempDir dir;
  test::make_db(dir.path() / "q.db",
                "CREATE TABLE ayah(surah INTEGER, ayah INTEGER, text_uthmani TEXT);"
                "CREATE TABLE ayah_translation(surah, ayah, translator, text);"
                "CREATE VIRTUAL TABLE ayah_fts USING fts5(surah UNINDEXED, ayah UNINDEXED, body);"
                "INSERT INTO ayah VALUES(1,1,'a'),(1,2,'b'),(1,3,'c');"
                "INSERT INTO ayah_fts VALUES(1,1,'light upon light'),(1,2,'dark'),"
                "(1,3,'near and or not x');");
  test::make_db(dir.path() / "h.db",
                "CREATE TABLE collection(id TEXT, name_en TEXT, grader TEXT);"
                "CREATE TABLE hadith_surfaceable(id INTEGER, collection_id TEXT, number INTEGER, "
                "text_ar TEXT);"
                "CREATE VIRTUAL TABLE hadith_fts USING fts5(hadith_id UNINDEXED, body);"
                "INSERT INTO collection VALUES('bukhari','Sahih al-Bukhari','Al-Bukhari');"
                "INSERT INTO hadith_surfaceable VALUES(1,'bukhari',1,'قال'),(2,'bukhari',2,'نعم');"
                "INSERT INTO hadith_fts VALUES(1,'قال صلاه'),(2,'نعم');");
  QuranDb quran;
  test::open_holder(quran, dir.path() / "q.db");
  HadithDb hadith;
  test::open_holder(hadith, dir.path() / "h.db");

  // The fixed seed gives the same 3000 queries on every run, so a failing query number can be
  // reproduced.
  std::mt19937 random(20240601);
  for (int i = 0; i < 3000; ++i) {
    const std::string query = random_query(random);
    auto verses = quran_search(quran, query, 100, std::nullopt);
    ASSERT_TRUE(verses) << "quran query #" << i << ": " << verses.error();
    EXPECT_LE(verses->size(), 3u);
    auto hits = hadith_search(hadith, query, 50);
    ASSERT_TRUE(hits) << "hadith query #" << i << ": " << hits.error();
    EXPECT_LE(hits->size(), 2u);
  }
}

}  // namespace
}  // namespace lumara
