/*
 * Tests the host's hadith commands against small databases that are either written by the resource
 * builder or made by hand with SQL. The fixture writes records with builder::write_hadith_db and
 * opens the file read-only through open_holder. Its tests check that hadith_search folds vowel
 * marks, tatweel, alef forms, the article and the final letter the same way the index did, that it
 * only returns surfaceable rows, and that it clamps its limit. Hand-made schemas check three
 * things: a malformed row fails with the engine's own text, a damaged or non-database file reports
 * not ready, and the dispatcher routes hadith_ready and hadith_search from JSON arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/hadith.h"
#include "fixture_db.h"
#include "hadith_db.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using builder::HadithGrade;
using builder::HadithRecord;
using test::make_db;
using test::open_holder;
using test::poison;

// Builds a record whose number_text is always the decimal form of number, so both fields agree.
// With the default empty grades, the builder's rule only surfaces the record for bukhari and
// muslim.
HadithRecord record(std::string collection, std::int64_t number, std::string text_ar,
                    std::vector<HadithGrade> grades = {}) {
  HadithRecord r;
  r.collection = std::move(collection);
  r.number = number;
  r.number_text = std::to_string(number);
  r.text_ar = std::move(text_ar);
  r.grades = std::move(grades);
  return r;
}

// Reduces hits to "collection number" strings so that lists compare without the other fields.
// Callers sort the result because search returns its rows in rank order.
std::vector<std::string> nums(const std::vector<HadithHit>& hits) {
  std::vector<std::string> out;
  for (const HadithHit& hit : hits) out.push_back(hit.coll + " " + hit.num);
  return out;
}

// A database written by the resource builder, searched by the host: both sides must agree on
// normalisation, word splitting and the article rule.
class HadithBuiltFixture : public testing::Test {
 protected:
  // Numbers 0 and -3 check that non-positive hadith numbers survive the round trip. Abudawud 11,
  // abudawud 12 and tirmidhi 20 are written but are never surfaced: one has a weak grade, one has
  // no grade, and one has a partly hasan grading.
  void SetUp() override {
    std::vector<HadithRecord> records = {
        record("bukhari", 1, "إِنَّمَا الأَعْمَالُ بِالنِّيَّاتِ"),
        record("bukhari", 2, "الصَّلَاةُ عِمَادُ الدِّينِ وَالصَّلاةُ نُورٌ"),
        record("muslim", 0, "الطُّهُورُ شَطْرُ الإِيمَانِ"),
        record("muslim", -3, "الكتاب"),
        record("abudawud", 10, "صلاة الليل", {{"Al-Albani", "Sahih"}}),
        record("abudawud", 11, "صلاة الضحى", {{"Al-Albani", "Daif"}}),  // not surfaced
        record("abudawud", 12, "صلاة الوتر", {}),                       // no grade: not surfaced
        record("tirmidhi", 20, "صلاة الجماعة", {{"Al-Albani", "Sahih"}, {"Darussalam", "Hasan"}}),
    };
    // Sixty more bukhari rows, numbered 100 to 159, all contain the same word. The limit test
    // therefore has more matches than the cap of fifty.
    for (int i = 100; i < 160; ++i) records.push_back(record("bukhari", i, "قال رسول الله"));
    // Setup stops here if writing or opening fails. Without this check, every test in the fixture
    // would report a misleading search error instead.
    ASSERT_TRUE(builder::write_hadith_db(file_.string(), records));
    open_holder(db_, file_);
    ASSERT_TRUE(db_.conn);
  }

  test::TempDir dir_;
  std::filesystem::path file_ = dir_.path() / "hadith.db";
  HadithDb db_;
};

// The five spellings differ by the article, vowel marks, tatweel and the final letter, and each
// one must give the same sorted set of hits. The first query's result is the reference for all the
// others.
TEST_F(HadithBuiltFixture, VowelledAndUnvowelledQueriesFindTheSameHadith) {
  const std::vector<std::string> queries = {"الصلاة", "الصَّلَاةُ", "الصـــلاة", "صلاة", "صلاه"};
  std::vector<std::string> first;
  for (const std::string& query : queries) {
    auto hits = hadith_search(db_, query, 50);
    ASSERT_TRUE(hits) << hits.error();
    auto found = nums(*hits);
    std::sort(found.begin(), found.end());
    if (first.empty()) first = found;
    EXPECT_EQ(found, first) << query;
  }
  // Sahih only: the weak, the ungraded and the partly hasan hadith never come back.
  EXPECT_EQ(first, (std::vector<std::string>{"abudawud 10", "bukhari 2"}));
}

// Terms match by prefix: كتا finds muslim -3, and بالنيات finds bukhari 1 with its attached letter
// kept. Latin words, digits and punctuation leave no term at all.
TEST_F(HadithBuiltFixture, ArticleRuleAndAlefFormsMatchTheIndex) {
  struct Case {
    std::string query;
    std::vector<std::string> hits;
  };
  const std::vector<Case> cases = {
      {"الأعمال", {"bukhari 1"}},  // alef with hamza folds, article dropped on both sides
      {"أعمال", {"bukhari 1"}},
      {"بالنيات", {"bukhari 1"}},
      {"الايمان", {"muslim 0"}},
      {"الكتاب", {"muslim -3"}},
      {"كتب", {}},  // not a prefix of the indexed word "كتاب"
      {"كتا", {"muslim -3"}},
      {"prayer 12 !", {}},
  };
  for (const Case& c : cases) {
    auto hits = hadith_search(db_, c.query, 50);
    ASSERT_TRUE(hits) << c.query << ": " << hits.error();
    auto found = nums(*hits);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.hits) << c.query;
  }
}

// For bukhari and muslim, which store no grades, a hit reports grade "Sahih" with the collection's
// own grader. A graded collection reports the stored grader instead. The text is the original
// vowelled form, not the index form, and a negative number comes back as the text "-3".
TEST_F(HadithBuiltFixture, HitsCarryTheCollectionAndTheSahihGrade) {
  auto hits = hadith_search(db_, "الطهور", 5);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 1u);
  const HadithHit& hit = hits->front();
  EXPECT_EQ(hit.coll, "muslim");
  EXPECT_EQ(hit.coll_en, "Sahih Muslim");
  EXPECT_EQ(hit.num, "0");
  EXPECT_EQ(hit.grade, "Sahih");
  EXPECT_EQ(hit.grader, "Muslim");
  EXPECT_EQ(hit.text, "الطُّهُورُ شَطْرُ الإِيمَانِ");
  auto negative = hadith_search(db_, "كتاب", 5);
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->front().num, "-3");
  auto graded = hadith_search(db_, "الليل", 5);
  ASSERT_TRUE(graded);
  EXPECT_EQ(graded->front().grader, "Al-Albani");
}

// Sixty rows match this word, so the returned count shows the clamp directly. For example, 0
// becomes 1, and 51 and the largest uint32 both become 50.
TEST_F(HadithBuiltFixture, LimitIsClampedBetweenOneAndFifty) {
  struct Case {
    std::uint32_t limit;
    std::size_t rows;
  };
  for (const Case c : {Case{0, 1}, {1, 1}, {49, 49}, {50, 50}, {51, 50}, {4294967295u, 50}}) {
    auto hits = hadith_search(db_, "قال", c.limit);
    ASSERT_TRUE(hits) << hits.error();
    EXPECT_EQ(hits->size(), c.rows) << "limit " << c.limit;
  }
}

// A query with no indexable term returns an empty success before the holder is touched, so absent
// and poisoned holders both answer []. A lone one-letter word also counts as no term here, even
// though the index text keeps it. A real term then reaches the holder and gets that holder's own
// error.
TEST(HadithSearchTest, QueryWithoutTermsAnswersEmptyWithoutTheDatabase) {
  HadithDb absent;
  HadithDb poisoned;
  poison(poisoned);
  for (const char* query : {"", "prayer", "12 ٣٤", "و", "?! * ^ \" NEAR(", "\xFF"}) {
    for (HadithDb* db : {&absent, &poisoned}) {
      auto hits = hadith_search(*db, query, 10);
      ASSERT_TRUE(hits) << query << ": " << hits.error();
      EXPECT_TRUE(hits->empty());
    }
  }
  EXPECT_EQ(hadith_search(absent, "صلاة", 10).error(), "Hadith DB unavailable");
  EXPECT_EQ(hadith_search(poisoned, "صلاة", 10).error(),
            "poisoned lock: another task failed inside");
  EXPECT_FALSE(hadith_ready(absent));
  EXPECT_FALSE(hadith_ready(poisoned));
}

// Smallest valid database: a search for قال finds hadith id 1, bukhari number 7, through the
// matching hadith_id in hadith_fts. Each error case appends SQL that breaks one table or one
// value.
constexpr const char* kHadithSchema =
    // Untyped columns keep whatever storage class a case writes into them.
    "CREATE TABLE collection(id, name_en, grader);"
    "CREATE TABLE hadith_surfaceable(id INTEGER, collection_id, number, text_ar);"
    "CREATE VIRTUAL TABLE hadith_fts USING fts5(hadith_id UNINDEXED, body);"
    "INSERT INTO collection VALUES('bukhari', 'Sahih al-Bukhari', 'Al-Bukhari');"
    "INSERT INTO hadith_surfaceable VALUES(1, 'bukhari', 7, 'قال');"
    "INSERT INTO hadith_fts VALUES(1, 'قال');";

// When prefix is set, only the start of the error is compared, because some engine messages have a
// variable tail. Here, ready=false marks the cases where a table itself is missing.
struct ErrorCase {
  const char* name;
  std::string sql;
  std::string error;
  bool prefix = false;
  bool ready = true;  // the tables can be read; only rows are bad
  friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class HadithErrorTest : public testing::TestWithParam<ErrorCase> {};

// Column indexes in the expected messages follow the search's select order: 0 collection_id, 1
// name_en, 2 number, 3 text_ar, 4 grader.
TEST_P(HadithErrorTest, AnswersTheEnginesText) {
  test::TempDir dir;
  make_db(dir.path() / "h.db", GetParam().sql);
  HadithDb db;
  open_holder(db, dir.path() / "h.db");
  ASSERT_TRUE(db.conn);
  EXPECT_EQ(hadith_ready(db), GetParam().ready);
  auto hits = hadith_search(db, "قال", 10);
  ASSERT_FALSE(hits);
  if (GetParam().prefix) {
    EXPECT_TRUE(hits.error().starts_with(GetParam().error)) << hits.error();
  } else {
    EXPECT_EQ(hits.error(), GetParam().error);
  }
}

// IntegerCollectionId sets both sides to 5, so the join still matches and only the column type
// fails. EmptyDatabase and MissingCollection are the only cases here that are also not ready.
INSTANTIATE_TEST_SUITE_P(
    Cases, HadithErrorTest,
    testing::Values(
        ErrorCase{"EmptyDatabase", "", "no such table: ", true, false},
        ErrorCase{"MissingCollection", std::string(kHadithSchema) + "DROP TABLE collection;",
                  "no such table: collection", false, false},
        ErrorCase{"IntegerCollectionId",
                  std::string(kHadithSchema) + "UPDATE hadith_surfaceable SET collection_id = 5;"
                                               "UPDATE collection SET id = 5;",
                  "Invalid column type Integer at index: 0, name: collection_id"},
        ErrorCase{"TextNumber",
                  std::string(kHadithSchema) + "UPDATE hadith_surfaceable SET number = '7a';",
                  "Invalid column type Text at index: 2, name: number"},
        // Column 4 (grader) is read before column 3 (text): it is the one reported.
        ErrorCase{"GraderReadBeforeText",
                  std::string(kHadithSchema) +
                      "UPDATE collection SET grader = NULL; UPDATE hadith_surfaceable SET "
                      "text_ar = 3;",
                  "Invalid column type Null at index: 4, name: grader"},
        ErrorCase{"IntegerText",
                  std::string(kHadithSchema) + "UPDATE hadith_surfaceable SET text_ar = 3;",
                  "Invalid column type Integer at index: 3, name: text_ar"},
        ErrorCase{
            "InvalidUtf8Name",
            std::string(kHadithSchema) + "UPDATE collection SET name_en = CAST(X'E282' AS TEXT);",
            "Conversion error from type Text at index: 1, name: name_en", true}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A file of 1024 'z' bytes opens, because SQLite reads nothing at open time. The engine's "file is
// not a database" text only appears on the first statement.
TEST(HadithHolderTest, FileThatIsNotADatabaseOpensButIsNotReadyAndSearchFails) {
  test::TempDir dir;
  test::write_file(dir.path() / "h.db", std::string(1024, 'z'));
  HadithDb db;
  open_holder(db, dir.path() / "h.db");
  ASSERT_TRUE(db.conn);
  EXPECT_FALSE(hadith_ready(db));
  EXPECT_EQ(hadith_search(db, "قال", 10).error(), "file is not a database");
}

// Ready means the database answers: a damaged file opens, but the page must not rely on it.
TEST(HadithHolderTest, DamagedFilesAreNotReady) {
  // Ids start at 2 because the schema already inserted row 1. There are 300 rows with
  // 200-character texts, so the file passes eight 4096-byte pages. This way, cutting it at half,
  // at one page or at the 100-byte header damages real content.
  test::TempDir dir;
  const auto good = dir.path() / "good.db";
  std::string rows;
  for (int id = 2; id <= 300; ++id) {
    const std::string n = std::to_string(id);
    rows += "INSERT INTO hadith_surfaceable VALUES(" + n + ", 'bukhari', " + n + ", '" +
            std::string(200, 'q') + "');INSERT INTO hadith_fts VALUES(" + n + ", 'قال');";
  }
  make_db(good, std::string(kHadithSchema) + rows);
  ASSERT_GT(std::filesystem::file_size(good), 8 * 4096u);
  HadithDb whole;
  open_holder(whole, good);
  EXPECT_TRUE(hadith_ready(whole));

  for (const auto& damaged : test::damaged_files()) {
    const auto copy = dir.path() / (std::string(damaged.name) + ".db");
    damaged.make(good, copy);
    HadithDb db;
    open_holder(db, copy);
    EXPECT_FALSE(hadith_ready(db)) << damaged.name;
  }
}

// An empty list gives "[]". Keys follow a fixed order, inner quotes are escaped, and Arabic stays
// as raw UTF-8.
TEST(SerializeHadithHitTest, WritesTextFieldsInKeyOrder) {
  EXPECT_EQ(serialize_hadith_hit({}), "[]");
  EXPECT_EQ(serialize_hadith_hit(
                {{"bukhari", "Sahih al-Bukhari", "-3", "Sahih", "Al-Bukhari", "قال \"نعم\""}}),
            R"([{"coll":"bukhari","coll_en":"Sahih al-Bukhari","num":"-3","grade":"Sahih",)"
            R"("grader":"Al-Bukhari","text":"قال \"نعم\""}])");
}

// The second StatePaths entry is the hadith file, and the first names a Quran file that does not
// exist. A vowelled query matches the unvowelled index row. A missing query and a negative limit
// are both dispatcher errors, and an app without files reports not ready along with the
// unavailable text.
TEST(HadithRoutesTest, DispatcherReadsQueryThenLimit) {
  test::TempDir dir;
  make_db(dir.path() / "h.db", kHadithSchema);
  test::TestApp app(StatePaths{dir.path() / "none.db", dir.path() / "h.db", dir.path() / "data"});
  EXPECT_EQ(app.call("hadith_ready").outcome.ok, "true");
  EXPECT_EQ(app.call("hadith_search", R"({"query":"قَالَ","limit":3})").outcome.ok,
            R"([{"coll":"bukhari","coll_en":"Sahih al-Bukhari","num":"7","grade":"Sahih",)"
            R"("grader":"Al-Bukhari","text":"قال"}])");
  auto missing = app.call("hadith_search", "{}").outcome;
  ASSERT_TRUE(missing.err);
  EXPECT_NE(missing.err->find("`query`"), std::string::npos) << *missing.err;
  EXPECT_TRUE(app.call("hadith_search", R"({"query":"قال","limit":-1})").outcome.err);

  test::TestApp without;
  EXPECT_EQ(without.call("hadith_ready").outcome.ok, "false");
  EXPECT_EQ(without.call("hadith_search", R"({"query":"قال","limit":3})").outcome.err,
            "Hadith DB unavailable");
}

}  // namespace
}  // namespace lumara
