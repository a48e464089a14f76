/*
 * Tests the host's Quran commands against databases that each test builds from SQL: reading a
 * surah or a juz, full-text search, readiness, and the JSON dispatcher. QuranFixture prepends
 * kQuranSchema to rows from verse_sql and translation_sql, then opens the file read-only through
 * open_holder. verse_sql writes every verse both to ayah and to ayah_fts under the same surah and
 * ayah. Parameterised error cases and deliberately damaged files check that each failure carries
 * the engine's text and never returns partial rows. Further tests cover run_ayah_query,
 * serialize_ayah and how the dispatcher reads and checks its arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/quran.h"
#include "fixture_db.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using test::make_db;
using test::open_holder;
using test::poison;

// Schema of the resource file, as the host's SQL reads it.
// Text columns are untyped so that a case can store another storage class in them.
constexpr const char* kQuranSchema =
    "CREATE TABLE ayah(surah INTEGER, ayah INTEGER, text_uthmani);"
    "CREATE TABLE ayah_translation(surah INTEGER, ayah INTEGER, translator TEXT, text);"
    "CREATE VIRTUAL TABLE ayah_fts USING fts5(surah UNINDEXED, ayah UNINDEXED, body);";

// Adds one verse with its row in the full-text index (indexed text `body`).
std::string verse_sql(int surah, int ayah, const std::string& ar, const std::string& body) {
  // Arabic and body text go inside single quotes without escaping, so the test text must not
  // contain a quote.
  const std::string s = std::to_string(surah);
  const std::string a = std::to_string(ayah);
  return "INSERT INTO ayah VALUES(" + s + "," + a + ",'" + ar + "');" +
         "INSERT INTO ayah_fts VALUES(" + s + "," + a + ",'" + body + "');";
}

// The text is pasted in as raw SQL, so callers pass a quoted literal, NULL or a CAST expression.
std::string translation_sql(int surah, int ayah, const std::string& key, const std::string& text) {
  return "INSERT INTO ayah_translation VALUES(" + std::to_string(surah) + "," +
         std::to_string(ayah) + ",'" + key + "'," + text + ");";
}

// Formats each verse as "surah:ayah" so that expected lists stay short.
std::vector<std::string> refs(const std::vector<Ayah>& verses) {
  std::vector<std::string> out;
  for (const Ayah& v : verses)
    out.push_back(std::to_string(v.surah) + ":" + std::to_string(v.ayah));
  return out;
}

class QuranFixture : public testing::Test {
 protected:
  // Only rows need to be passed in, because the schema is always prepended here.
  void build(const std::string& sql) {
    make_db(file_, std::string(kQuranSchema) + sql);
    open_holder(db_, file_);
    ASSERT_TRUE(db_.conn);
  }

  test::TempDir dir_;
  std::filesystem::path file_ = dir_.path() / "quran.db";
  QuranDb db_;
};

// Verse 1:2 is inserted before 1:1 but comes back second, so the order comes from the query and
// not from insertion. With no edition, the Brenwick text is used, and a surah outside the data
// gives an empty success rather than an error.
TEST_F(QuranFixture, SurahAnswersItsVersesInOrderWithTheChosenEdition) {
  build(verse_sql(1, 2, "ٱلْحَمْدُ", "praise") + verse_sql(1, 1, "بِسْمِ", "name") +
        verse_sql(2, 1, "الٓمٓ", "alif") + translation_sql(1, 1, "Brenwick", "'In the name'") +
        translation_sql(1, 1, "Dovrel", "'Modern name'") +
        translation_sql(1, 2, "Brenwick", "NULL"));
  auto verses = quran_surah(db_, 1, std::nullopt);
  ASSERT_TRUE(verses) << verses.error();
  ASSERT_EQ(refs(*verses), (std::vector<std::string>{"1:1", "1:2"}));
  EXPECT_EQ((*verses)[0].ar, "بِسْمِ");
  EXPECT_EQ((*verses)[0].en, "In the name");
  EXPECT_EQ((*verses)[1].en, "");  // a NULL text reads as empty

  auto dovrel = quran_surah(db_, 1, "Dovrel");
  ASSERT_TRUE(dovrel);
  EXPECT_EQ((*dovrel)[0].en, "Modern name");
  EXPECT_EQ((*dovrel)[1].en, "");  // no Dovrel row for 1:2

  for (std::uint16_t missing : {0, 115, 65535}) {
    auto none = quran_surah(db_, missing, std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
  }
}

// Only the three exact keys select their own edition. Any other value falls back to Brenwick,
// including a change of case, extra spaces, the empty string and an unknown name.
TEST(ResolveTranslatorTest, ComparesExactly) {
  struct Case {
    std::optional<std::string> edition;
    const char* key;
  };
  const Case cases[] = {
      {std::nullopt, "Brenwick"}, {"Dovrel", "Dovrel"},     {"Kasmandi", "Kasmandi"},
      {"Brenwick", "Brenwick"},   {"dovrel", "Brenwick"},   {" Dovrel", "Brenwick"},
      {"Dovrel ", "Brenwick"},    {"KASMANDI", "Brenwick"}, {"", "Brenwick"},
      {"Sahih", "Brenwick"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_translator(c.edition), c.key) << c.edition.value_or("(none)");
  }
}

// Juz 2 covers 2:142 through 2:252, which places juz 2's start at 2:142 and juz 3's at 2:253.
// Verse 77:50 falls in no tested juz, and 78:1 opens juz 30.
TEST_F(QuranFixture, JuzIsHalfOpenBetweenItsStarts) {
  build(verse_sql(2, 141, "a", "x") + verse_sql(2, 142, "b", "x") + verse_sql(2, 252, "c", "x") +
        verse_sql(2, 253, "d", "x") + verse_sql(77, 50, "e", "x") + verse_sql(78, 1, "f", "x") +
        verse_sql(114, 6, "g", "x") + verse_sql(999, 999, "h", "x"));
  auto juz2 = quran_juz(db_, 2, std::nullopt);
  ASSERT_TRUE(juz2) << juz2.error();
  EXPECT_EQ(refs(*juz2), (std::vector<std::string>{"2:142", "2:252"}));
  auto juz1 = quran_juz(db_, 1, std::nullopt);
  ASSERT_TRUE(juz1);
  EXPECT_EQ(refs(*juz1), (std::vector<std::string>{"2:141"}));
  // Juz 30 has no end in the table: it runs to the largest position.
  auto juz30 = quran_juz(db_, 30, std::nullopt);
  ASSERT_TRUE(juz30);
  EXPECT_EQ(refs(*juz30), (std::vector<std::string>{"78:1", "114:6", "999:999"}));
}

// The range 1 to 30 is checked before the holder, so absent and poisoned holders both give the
// range error. An in-range juz 1 on the absent holder does reach it.
TEST(QuranJuzTest, OutOfRangeFailsBeforeTheDatabase) {
  QuranDb absent;
  QuranDb poisoned;
  poison(poisoned);
  for (std::uint16_t juz : {0, 31, 65535}) {
    for (QuranDb* db : {&absent, &poisoned}) {
      auto result = quran_juz(*db, juz, std::nullopt);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), "juz out of range 1..=30");
    }
  }
  EXPECT_EQ(quran_juz(absent, 1, std::nullopt).error(), "Qur'an DB unavailable");
}

// Whitespace, punctuation, single letters, invalid bytes and bare FTS5 symbols each leave no term.
// Such a query answers empty even with no usable database.
TEST(QuranSearchTest, QueryWithoutTermsAnswersEmptyWithoutTheDatabase) {
  QuranDb absent;
  QuranDb poisoned;
  poison(poisoned);
  for (const char* query : {"", "  ", "?!,.;", "a b c", "\xFF\xFE", "' \" * ^ ( ) : { }"}) {
    for (QuranDb* db : {&absent, &poisoned}) {
      auto result = quran_search(*db, query, 10, std::nullopt);
      ASSERT_TRUE(result) << query << ": " << result.error();
      EXPECT_TRUE(result->empty());
    }
  }
  EXPECT_EQ(quran_search(absent, "mercy", 10, std::nullopt).error(), "Qur'an DB unavailable");
  EXPECT_EQ(quran_search(poisoned, "mercy", 10, std::nullopt).error(),
            "poisoned lock: another task failed inside");
}

// 1:1 repeats the word three times and ranks above 1:2. The index row 9:9 has no ayah row, so the
// join drops it. Words are ORed: in the eight-word query, none of aa to gg exist, yet 1:3 is found
// by ninth.
TEST_F(QuranFixture, SearchRanksClampsAndKeepsEightTerms) {
  std::string sql;
  for (int a = 1; a <= 120; ++a) sql += verse_sql(3, a, "ar", "common word");
  sql += verse_sql(1, 1, "ar", "mercy mercy mercy") + verse_sql(1, 2, "ar", "mercy and more text");
  sql += verse_sql(1, 3, "ar", "ninth");
  sql += "INSERT INTO ayah_fts VALUES(9, 9, 'mercy');";  // an index row without its verse
  sql += translation_sql(1, 1, "Kasmandi", "'رحمت'");
  build(sql);

  auto ranked = quran_search(db_, "mercy", 10, "Kasmandi");
  ASSERT_TRUE(ranked) << ranked.error();
  EXPECT_EQ(refs(*ranked), (std::vector<std::string>{"1:1", "1:2"}));
  EXPECT_EQ((*ranked)[0].en, "رحمت");

  struct LimitCase {
    std::uint32_t limit;
    std::size_t rows;
  };
  // There are 120 verses with "common", so the cap is visible: 0 becomes 1, and any limit above
  // 100 returns 100.
  for (const LimitCase c : {LimitCase{0, 1},
                            {1, 1},
                            {99, 99},
                            {100, 100},
                            {101, 100},
                            {500, 100},
                            {4294967295u, 100}}) {
    auto rows = quran_search(db_, "common", c.limit, std::nullopt);
    ASSERT_TRUE(rows) << rows.error();
    EXPECT_EQ(rows->size(), c.rows) << "limit " << c.limit;
  }

  // Only the first eight qualifying words are searched: the ninth word finds nothing.
  auto ninth = quran_search(db_, "aa bb cc dd ee ff gg hh ninth", 10, std::nullopt);
  ASSERT_TRUE(ninth);
  EXPECT_TRUE(ninth->empty());
  auto eighth = quran_search(db_, "aa bb cc dd ee ff gg ninth", 10, std::nullopt);
  ASSERT_TRUE(eighth);
  EXPECT_EQ(refs(*eighth), (std::vector<std::string>{"1:3"}));
}

// Query text is only ever words: FTS5 syntax in it can neither widen the match nor fail it.
TEST_F(QuranFixture, QuerySyntaxIsMatchedAsPlainWords) {
  // "light upon light", "darkness", "near the light" and "and not or" are indexed so that operator
  // words are also real words here.
  build(verse_sql(1, 1, "ar", "light upon light") + verse_sql(1, 2, "ar", "darkness") +
        verse_sql(1, 3, "ar", "near the light") + verse_sql(1, 4, "ar", "and not or"));
  struct Case {
    std::string query;
    std::vector<std::string> refs;
  };
  // Words match whole rather than by prefix: dark* finds nothing. The NEAR case matches "near" in
  // 1:3 as well as both words. Invalid bytes split light from darkness, and a 100000-character
  // word neither fails nor matches.
  const std::vector<Case> cases = {
      {R"(light" OR "darkness)", {"1:1", "1:2", "1:3", "1:4"}},  // "OR" is a plain word (1:4)
      {"body:darkness", {"1:2"}},
      {"{body}: darkness", {"1:2"}},
      {"dark*", {}},
      {"^darkness", {"1:2"}},
      {"NEAR(light darkness, 5)", {"1:1", "1:2", "1:3"}},
      {"light AND darkness", {"1:1", "1:2", "1:3", "1:4"}},
      {"NOT", {"1:4"}},
      {"(((", {}},
      {"light\xFF\xC0"
       "darkness",
       {"1:1", "1:2", "1:3"}},
      {std::string(100000, 'x') + " darkness", {"1:2"}},
  };
  for (const Case& c : cases) {
    auto result = quran_search(db_, c.query, 100, std::nullopt);
    ASSERT_TRUE(result) << c.query.substr(0, 40) << ": " << result.error();
    auto got = refs(*result);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.refs) << c.query.substr(0, 40);
  }
}

// When prefix is set, only the start of the error is compared. Here, ready=false marks a missing
// table or column.
struct ErrorCase {
  const char* name;
  std::string sql;    // after the schema
  std::string error;  // expected error text, or a prefix of it when `prefix` is set
  bool prefix = false;
  bool ready = true;  // the tables can be read; only rows are bad
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class QuranErrorTest : public testing::TestWithParam<ErrorCase> {};

// Every failure answers the engine's text and no partial rows.
TEST_P(QuranErrorTest, AnswersTheEnginesText) {
  test::TempDir dir;
  const auto file = dir.path() / "bad.db";
  make_db(file, GetParam().sql);
  QuranDb db;
  open_holder(db, file);
  ASSERT_TRUE(db.conn);
  EXPECT_EQ(quran_ready(db), GetParam().ready);
  // The broken verse is 2:1, inside juz 1.
  for (const auto& result : {quran_surah(db, 2, std::nullopt), quran_juz(db, 1, std::nullopt),
                             quran_search(db, "word", 10, std::nullopt)}) {
    ASSERT_FALSE(result) << "rows: " << (result ? result->size() : 0);
    if (GetParam().prefix) {
      EXPECT_TRUE(result.error().starts_with(GetParam().error)) << result.error();
    } else {
      EXPECT_EQ(result.error(), GetParam().error);
    }
  }
}

// Column indexes in the expected messages follow the select: 0 surah, 1 ayah, 2 text_uthmani, 3
// translation text. MissingColumn's message shows that ayah is aliased as a. TextInIntegerColumn
// changes both tables so that the join still meets the row.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuranErrorTest,
    testing::Values(
        ErrorCase{"EmptyDatabase", "", "no such table: ", true, false},
        ErrorCase{"MissingTranslationTable",
                  "CREATE TABLE ayah(surah INTEGER, ayah INTEGER, text_uthmani TEXT);"
                  "CREATE VIRTUAL TABLE ayah_fts USING fts5(surah UNINDEXED, ayah UNINDEXED, b);",
                  "no such table: ayah_translation", false, false},
        ErrorCase{"MissingColumn",
                  "CREATE TABLE ayah(surah INTEGER, ayah INTEGER, text TEXT);"
                  "CREATE TABLE ayah_translation(surah, ayah, translator, text);"
                  "CREATE VIRTUAL TABLE ayah_fts USING fts5(surah UNINDEXED, ayah UNINDEXED, b);",
                  "no such column: a.text_uthmani", false, false},
        ErrorCase{"IntegerInTextColumn",
                  std::string(kQuranSchema) + verse_sql(2, 1, "x", "word") +
                      "UPDATE ayah SET text_uthmani = 42;",
                  "Invalid column type Integer at index: 2, name: text_uthmani"},
        ErrorCase{"NullText",
                  std::string(kQuranSchema) + verse_sql(2, 1, "x", "word") +
                      "UPDATE ayah SET text_uthmani = NULL;",
                  "Invalid column type Null at index: 2, name: text_uthmani"},
        ErrorCase{"TextInIntegerColumn",
                  std::string(kQuranSchema) + verse_sql(2, 1, "x", "word") +
                      "UPDATE ayah SET ayah = 'one'; UPDATE ayah_fts SET ayah = 'one';",
                  "Invalid column type Text at index: 1, name: ayah", true},
        ErrorCase{"InvalidUtf8",
                  std::string(kQuranSchema) + verse_sql(2, 1, "x", "word") +
                      "UPDATE ayah SET text_uthmani = CAST(X'C3' AS TEXT);",
                  "Conversion error from type Text at index: 2, name: text_uthmani", true},
        ErrorCase{"InvalidUtf8InTranslation",
                  std::string(kQuranSchema) + verse_sql(2, 1, "x", "word") +
                      translation_sql(2, 1, "Brenwick", "CAST(X'FF' AS TEXT)"),
                  "Conversion error from type Text at index: 3", true}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// 4096 'x' bytes open lazily, and every query then answers the engine's "file is not a database".
TEST(QuranHolderTest, FileThatIsNotADatabaseOpensButIsNotReadyAndEveryQueryFails) {
  test::TempDir dir;
  const auto file = dir.path() / "not-a-db.db";
  test::write_file(file, std::string(4096, 'x'));
  QuranDb db;
  open_holder(db, file);
  ASSERT_TRUE(db.conn);
  EXPECT_FALSE(quran_ready(db));
  auto result = quran_surah(db, 1, std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "file is not a database");
  EXPECT_EQ(quran_search(db, "mercy", 5, std::nullopt).error(), "file is not a database");
}

// Ready means the database answers: a damaged file opens, but the page must not rely on it.
TEST(QuranHolderTest, DamagedFilesAreNotReady) {
  // There are 300 verses, each with 200-character Arabic and translation texts, so the file passes
  // eight 4096-byte pages. This way, each truncation cuts into real content.
  test::TempDir dir;
  const auto good = dir.path() / "good.db";
  std::string verses;
  for (int ayah = 1; ayah <= 300; ++ayah) {
    verses += verse_sql(2, ayah, std::string(200, 'a'), "word") +
              translation_sql(2, ayah, "Brenwick", "'" + std::string(200, 't') + "'");
  }
  make_db(good, std::string(kQuranSchema) + verses);
  ASSERT_GT(std::filesystem::file_size(good), 8 * 4096u);
  QuranDb whole;
  open_holder(whole, good);
  EXPECT_TRUE(quran_ready(whole));

  for (const auto& damaged : test::damaged_files()) {
    const auto copy = dir.path() / (std::string(damaged.name) + ".db");
    damaged.make(good, copy);
    QuranDb db;
    open_holder(db, copy);
    EXPECT_FALSE(quran_ready(db)) << damaged.name;
    // What the reader would otherwise have run into.
    if (db.conn) {
      EXPECT_FALSE(quran_surah(db, 2, std::nullopt)) << damaged.name;
    }
  }
}

// Readiness follows the holder's state: absent is false, opened is true, and the same connection
// after poison is false. Reads through the poisoned holder then give the lock message.
TEST(QuranHolderTest, ReadinessFollowsTheHolder) {
  QuranDb absent;
  EXPECT_FALSE(quran_ready(absent));
  EXPECT_EQ(quran_surah(absent, 1, std::nullopt).error(), "Qur'an DB unavailable");

  test::TempDir dir;
  make_db(dir.path() / "q.db", kQuranSchema);
  QuranDb open;
  open_holder(open, dir.path() / "q.db");
  EXPECT_TRUE(quran_ready(open));
  poison(open);
  EXPECT_FALSE(quran_ready(open));
  EXPECT_EQ(quran_surah(open, 1, std::nullopt).error(),
            "poisoned lock: another task failed inside");
}

// The combined SQL has two placeholders, the translator first and the surah second. run_ayah_query
// compares the count before it runs and reports both numbers.
TEST(RunAyahQueryTest, ParameterCountMustMatchThePlaceholders) {
  test::TempDir dir;
  make_db(dir.path() / "q.db", kQuranSchema);
  QuranDb db;
  open_holder(db, dir.path() / "q.db");
  const std::string sql = std::string(AYAH_SELECT_SQL) + std::string(AYAH_SURAH_WHERE);
  auto too_few = run_ayah_query(db.conn.get(), sql, {std::string("Brenwick")});
  ASSERT_FALSE(too_few);
  EXPECT_EQ(too_few.error(), "Wrong number of parameters passed to query. Got 1, needed 2");
  auto exact = run_ayah_query(db.conn.get(), sql, {std::string("Brenwick"), std::int64_t{1}});
  EXPECT_TRUE(exact);
}

// The test checks that 65537 becomes surah 1 and 65538 becomes ayah 2, because 65537 = 65536 + 1.
// The literal '' fills the fourth, translation, column.
TEST_F(QuranFixture, RowKeepsTheLow16BitsOfSurahAndAyah) {
  build("INSERT INTO ayah VALUES(65537, 65538, 'x');");
  auto rows = run_ayah_query(db_.conn.get(), "SELECT surah, ayah, text_uthmani, '' FROM ayah", {});
  ASSERT_TRUE(rows);
  EXPECT_EQ((*rows)[0].surah, 1);
  EXPECT_EQ((*rows)[0].ayah, 2);
}

// Keys always appear in the order surah, ayah, ar, en. Quotes and newlines are escaped as \" and
// \n, while Arabic stays as raw UTF-8.
TEST(SerializeAyahTest, WritesCompactObjectsInKeyOrder) {
  EXPECT_EQ(serialize_ayah({}), "[]");
  EXPECT_EQ(serialize_ayah({{1, 2, "بِسْمِ", "say \"hi\"\n"}, {114, 6, "", ""}}),
            R"([{"surah":1,"ayah":2,"ar":"بِسْمِ","en":"say \"hi\"\n"},)"
            R"({"surah":114,"ayah":6,"ar":"","en":""}])");
}

// The first StatePaths entry is the Quran file. An edition of null reads like no edition, so with
// no Brenwick row the text is "". A missing limit names both the argument and the command. An
// edition that is not a string, a surah above the uint16 range and a negative juz are all rejected
// by the dispatcher.
TEST(QuranRoutesTest, DispatcherReadsArgumentsAndAnswersJson) {
  test::TempDir dir;
  make_db(dir.path() / "q.db", std::string(kQuranSchema) + verse_sql(1, 1, "بِسْمِ", "name") +
                                   translation_sql(1, 1, "Dovrel", "'In the name'"));
  test::TestApp app(StatePaths{dir.path() / "q.db", dir.path() / "none.db", dir.path() / "data"});

  EXPECT_EQ(app.call("quran_ready").outcome.ok, "true");
  EXPECT_EQ(app.call("quran_surah", R"({"surah":1,"edition":"Dovrel"})").outcome.ok,
            R"([{"surah":1,"ayah":1,"ar":"بِسْمِ","en":"In the name"}])");
  EXPECT_EQ(app.call("quran_surah", R"({"surah":1,"edition":null})").outcome.ok,
            R"([{"surah":1,"ayah":1,"ar":"بِسْمِ","en":""}])");
  EXPECT_EQ(app.call("quran_search", R"({"query":"name","limit":5})").outcome.ok,
            R"([{"surah":1,"ayah":1,"ar":"بِسْمِ","en":""}])");
  EXPECT_EQ(app.call("quran_juz", R"({"juz":0})").outcome.err, "juz out of range 1..=30");

  auto no_limit = app.call("quran_search", R"({"query":"name"})").outcome;
  ASSERT_TRUE(no_limit.err);
  EXPECT_NE(no_limit.err->find("limit"), std::string::npos);
  EXPECT_NE(no_limit.err->find("quran_search"), std::string::npos);
  auto bad_edition = app.call("quran_surah", R"({"surah":1,"edition":5})").outcome;
  ASSERT_TRUE(bad_edition.err);
  EXPECT_NE(bad_edition.err->find("edition"), std::string::npos);
  EXPECT_TRUE(app.call("quran_surah", R"({"surah":65536})").outcome.err);
  EXPECT_TRUE(app.call("quran_juz", R"({"juz":-1})").outcome.err);

  // Invalid UTF-8 can reach the body inside a JSON value built by the shell: it only separates.
  nlohmann::json args = {{"query", "name\xFF\xFE"}, {"limit", 5}};
  // call_with_payload hands the JSON object over directly rather than as text, so the invalid
  // bytes reach quran_search itself.
  auto invalid = app.call_with_payload("quran_search", args).outcome;
  EXPECT_EQ(invalid.ok, R"([{"surah":1,"ayah":1,"ar":"بِسْمِ","en":""}])");
}

// Every command that needs rows gives "Qur'an DB unavailable". A query with no term still answers
// "[]" because it never reaches the holder.
TEST(QuranRoutesTest, WithoutTheDatabaseEveryCommandAnswersItsText) {
  test::TestApp app;  // no resource files
  EXPECT_EQ(app.call("quran_ready").outcome.ok, "false");
  EXPECT_EQ(app.call("quran_surah", R"({"surah":1})").outcome.err, "Qur'an DB unavailable");
  EXPECT_EQ(app.call("quran_juz", R"({"juz":30})").outcome.err, "Qur'an DB unavailable");
  EXPECT_EQ(app.call("quran_search", R"({"query":"mercy","limit":5})").outcome.err,
            "Qur'an DB unavailable");
  EXPECT_EQ(app.call("quran_search", R"({"query":"!","limit":5})").outcome.ok, "[]");
}

}  // namespace
}  // namespace lumara
