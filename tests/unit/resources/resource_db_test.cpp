// Checks on the real databases that the build produced beside the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/setup_states.h"
#include "commands/hadith.h"
#include "commands/quran.h"
#include "text/arabic_text.h"

namespace lumara {
namespace {

const std::filesystem::path kResources = LUMARA_RESOURCE_DIR;

class RealQuranDb : public testing::Test {
 protected:
  void SetUp() override {
    db_.conn = open_resource_database(kResources / "lumara-quran.db");
    ASSERT_TRUE(db_.conn) << "build the lumara_resources target first";
  }

  std::int64_t count(const char* sql) {
    auto stmt = prepare(db_.conn.get(), sql);
    EXPECT_TRUE(stmt) << stmt.error();
    auto row = stmt->step();
    EXPECT_TRUE(row && *row);
    return *stmt->column_int64(0);
  }

  static bool has(const std::vector<Ayah>& verses, int surah, int ayah) {
    return std::ranges::any_of(verses,
                               [&](const Ayah& v) { return v.surah == surah && v.ayah == ayah; });
  }

  static std::vector<int> sorted(std::vector<int> values) {
    std::ranges::sort(values);
    return values;
  }

  // Each verse as surah*1000 + ayah, in the answer's order.
  static std::vector<int> positions(const std::vector<Ayah>& verses) {
    std::vector<int> out;
    for (const Ayah& v : verses) out.push_back(v.surah * 1000 + v.ayah);
    return out;
  }

  QuranDb db_;
};

TEST_F(RealQuranDb, HoldsEveryVerseOnceInEachEdition) {
  EXPECT_EQ(count("SELECT count(*) FROM ayah"), 6236);
  EXPECT_EQ(count("SELECT count(DISTINCT surah) FROM ayah"), 114);
  for (const char* edition : {"Brenwick", "Dovrel", "Kasmandi"}) {
    const std::string sql =
        std::string(
            "SELECT count(DISTINCT surah*1000+ayah) = count(*) AND count(*) = 6236 AND "
            "min(length(text)) > 0 FROM ayah_translation WHERE translator='") +
        edition + "'";
    EXPECT_EQ(count(sql.c_str()), 1) << edition;
  }
  EXPECT_EQ(count("SELECT count(*) FROM ayah_fts WHERE typeof(surah)='integer' AND "
                  "typeof(ayah)='integer'"),
            6236);
}

TEST_F(RealQuranDb, SurahOneInUthmaniTextAndEachEdition) {
  for (const char* edition : {"Brenwick", "Dovrel", "Kasmandi"}) {
    auto verses = quran_surah(db_, 1, edition);
    ASSERT_TRUE(verses) << verses.error();
    ASSERT_EQ(verses->size(), 7u);
    // Vowelled Uthmani script: alef wasla and marks, which come off to leave the plain words.
    const std::string& ar = verses->front().ar;
    EXPECT_NE(ar.find("\u0671"), std::string::npos);
    EXPECT_NE(ar.find("\u0651"), std::string::npos);
    EXPECT_EQ(strip_arabic_marks(ar), "بسم الله الرحمن الرحيم");
    for (const Ayah& v : *verses) EXPECT_FALSE(v.en.empty()) << edition << " 1:" << v.ayah;
  }
  EXPECT_EQ(quran_surah(db_, 1, "Dovrel")->front().en,
            "In the name of Allah, most benevolent, ever-merciful.");
  EXPECT_EQ(quran_surah(db_, 2, "Dovrel")->front().en, "ALIF LAM MIM.");
  EXPECT_NE(quran_surah(db_, 1, "Kasmandi")->front().en,
            quran_surah(db_, 1, "Brenwick")->front().en);
}

TEST_F(RealQuranDb, JuzBoundaries) {
  auto juz2 = quran_juz(db_, 2, std::nullopt);
  ASSERT_TRUE(juz2);
  EXPECT_EQ(juz2->front().surah * 1000 + juz2->front().ayah, 2142);
  EXPECT_EQ(juz2->back().surah * 1000 + juz2->back().ayah, 2252);
  auto juz30 = quran_juz(db_, 30, std::nullopt);
  ASSERT_TRUE(juz30);
  EXPECT_EQ(juz30->front().surah * 1000 + juz30->front().ayah, 78001);
  EXPECT_EQ(juz30->back().surah * 1000 + juz30->back().ayah, 114006);
  // The thirty juz cover the Quran exactly once.
  std::size_t total = 0;
  for (std::uint16_t juz = 1; juz <= 30; ++juz) total += quran_juz(db_, juz, std::nullopt)->size();
  EXPECT_EQ(total, 6236u);
}

TEST_F(RealQuranDb, SearchesInEnglishUrduAndArabic) {
  struct Case {
    const char* query;
    int surah;
    int ayah;
  };
  const Case cases[] = {
      {"Entirely Merciful", 1, 1},  // Brenwick
      {"benevolent", 1, 1},         // Dovrel
      {"fibre rope", 111, 5},       // Dovrel
      {"کائنات", 1, 2},             // Kasmandi (Urdu)
      {"الرحمن", 1, 3},             // Uthmani text, superscript alef not written
      {"الكتاب", 2, 2},             // the source's unvowelled text, written as alef
      {"أنعمت", 1, 7},              // with hamza
      {"انعمت", 1, 7},              // and with a bare alef
      {"Throne", 20, 5},
  };
  for (const Case& c : cases) {
    auto verses = quran_search(db_, c.query, 100, std::nullopt);
    ASSERT_TRUE(verses) << c.query << ": " << verses.error();
    EXPECT_TRUE(has(*verses, c.surah, c.ayah)) << c.query;
  }
  auto ranked = quran_search(db_, "Allah", 5, std::nullopt);
  ASSERT_TRUE(ranked);
  EXPECT_EQ(ranked->size(), 5u);
}

// Words copied from a mushaf carry their marks; they find what the same words typed without
// them find.
TEST_F(RealQuranDb, VowelledAndUnvowelledQueriesFindTheSameVerses) {
  const struct {
    const char* vowelled;
    const char* plain;
  } cases[] = {
      {"ٱللَّهِ", "الله"},
      {"بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ", "بسم الله الرحمن الرحيم"},
      {"قَالُوٓا۟", "قالوا"},
      {"ٱلْكِتَٰبُ", "الكتاب"},
  };
  for (const auto& c : cases) {
    auto vowelled = quran_search(db_, c.vowelled, 100, std::nullopt);
    auto plain = quran_search(db_, c.plain, 100, std::nullopt);
    ASSERT_TRUE(vowelled && plain) << c.plain;
    EXPECT_FALSE(plain->empty()) << c.plain;
    EXPECT_EQ(positions(*vowelled), positions(*plain)) << c.plain;
  }
  auto allah = quran_search(db_, "ٱللَّهِ", 100, std::nullopt);
  ASSERT_TRUE(allah);
  EXPECT_EQ(allah->size(), 100u);
}

// Words typed in the standard spelling, with a bare alef, or copied from a mushaf: each form
// finds the verse. The standard forms of the first seven found nothing while the index held the
// Uthmani and the source's spellings as written.
TEST_F(RealQuranDb, EverySpellingOfAWordFindsItsVerse) {
  const struct {
    int surah;
    int ayah;
    std::vector<const char*> forms;
  } cases[] = {
      {2, 185, {"القرآن", "القران", "ٱلْقُرْءَانُ"}},     {2, 31, {"الملائكة", "الملايكة", "ٱلْمَلَـٰٓئِكَةَ"}},
      {2, 94, {"الآخرة", "الاخرة", "ٱلْـَٔاخِرَةُ"}},      {2, 48, {"شيئا", "شَيْـًٔا"}},
      {2, 124, {"إبراهيم", "ابراهيم", "إِبْرَٰهِـۧمَ"}},    {24, 31, {"آباء", "اباء", "ءَابَآءِ"}},
      {2, 14, {"مستهزئون", "مستهزيون", "مُسْتَهْزِءُونَ"}}, {2, 3, {"يؤمنون", "يومنون", "يُؤْمِنُونَ"}},
      {7, 52, {"بكتاب", "بكتب", "بِكِتَـٰبٍ"}},           {1, 3, {"الرحمن", "الرحمان", "ٱلرَّحْمَـٰنِ"}},
  };
  for (const auto& c : cases) {
    for (const char* form : c.forms) {
      auto verses = quran_search(db_, form, 100, std::nullopt);
      ASSERT_TRUE(verses) << form << ": " << verses.error();
      EXPECT_TRUE(has(*verses, c.surah, c.ayah)) << form;
    }
  }
}

// Words found in more verses than one answer holds: the forms a user may type find the same
// verses. Before, آمنوا, اولئك and إلي found nothing, and الي a few verses only.
TEST_F(RealQuranDb, TypedFormsOfCommonWordsFindTheSameVerses) {
  const std::vector<std::vector<const char*>> groups = {
      {"آمنوا", "امنوا", "ءامنوا", "ءَامَنُوا۟"},
      {"أولئك", "اولئك", "اولايك", "أُو۟لَـٰٓئِكَ"},
      {"هذا", "هاذا", "هَـٰذَا"},
      {"في", "فى"},
      {"إلى", "الى", "إلي", "الي"},
  };
  for (const auto& forms : groups) {
    auto first = quran_search(db_, forms.front(), 100, std::nullopt);
    ASSERT_TRUE(first) << forms.front();
    EXPECT_EQ(first->size(), 100u) << forms.front();
    for (const char* form : forms) {
      auto verses = quran_search(db_, form, 100, std::nullopt);
      ASSERT_TRUE(verses) << form;
      EXPECT_EQ(positions(*verses), positions(*first)) << form;
    }
  }
}

// The fold merges spellings, not words: a lone hamza and teh marbuta still tell words apart.
TEST_F(RealQuranDb, WordsThatDifferByAHamzaOrTehMarbutaStayApart) {
  const struct {
    const char* word;
    const char* other;
  } pairs[] = {
      {"أمه", "أمة"},    // his mother, a nation
      {"رحمه", "رحمة"},  // he had mercy on him, mercy
      {"ماء", "ما"},     // water, what
  };
  for (const auto& p : pairs) {
    auto word = quran_search(db_, p.word, 100, std::nullopt);
    auto other = quran_search(db_, p.other, 100, std::nullopt);
    ASSERT_TRUE(word && other) << p.word;
    EXPECT_FALSE(word->empty()) << p.word;
    EXPECT_LT(word->size(), 100u) << p.word;
    std::vector<int> shared;
    std::ranges::set_intersection(sorted(positions(*word)), sorted(positions(*other)),
                                  std::back_inserter(shared));
    EXPECT_TRUE(shared.empty()) << p.word << " and " << p.other << " share " << shared.size();
  }
}

// The spelling fold must not cost the Urdu search its words: آ and ئ are letters of their own
// there, and the Urdu text is indexed as written.
TEST_F(RealQuranDb, UrduWordsWithFoldableLettersFindTheirTranslation) {
  for (const char* word : {"آسمانوں", "ہوئی", "آیات"}) {
    auto verses = quran_search(db_, word, 100, std::string("Kasmandi"));
    ASSERT_TRUE(verses) << word;
    EXPECT_FALSE(verses->empty()) << word;
    for (const Ayah& v : *verses) {
      EXPECT_NE(v.en.find(word), std::string::npos) << word << " " << v.surah << ":" << v.ayah;
    }
  }
}

TEST(RealHadithDb, VowelledAndUnvowelledQueriesFindTheSameHadith) {
  HadithDb db;
  db.conn = open_resource_database(kResources / "lumara-hadith.db");
  ASSERT_TRUE(db.conn);
  auto vowelled = hadith_search(db, "اللَّهُمَّ أَنْتَ رَبِّي لَا إِلَهَ إِلَّا أَنْتَ خَلَقْتَنِي", 50);
  auto plain = hadith_search(db, "اللهم انت ربي لا اله الا انت خلقتني", 50);
  ASSERT_TRUE(vowelled) << vowelled.error();
  ASSERT_TRUE(plain) << plain.error();
  ASSERT_FALSE(vowelled->empty());
  EXPECT_EQ(serialize_hadith_hit(*vowelled), serialize_hadith_hit(*plain));
  EXPECT_EQ(vowelled->front().coll, "bukhari");
  EXPECT_EQ(vowelled->front().num, "6306");  // the master supplication of forgiveness
  for (const HadithHit& hit : *vowelled) EXPECT_EQ(hit.grade, "Sahih");
}

}  // namespace
}  // namespace lumara
