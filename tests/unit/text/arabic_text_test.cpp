/*
 * Runs table-driven checks over the Arabic text helpers. normalize_arabic folds letter spellings
 * and drops marks. next_arabic_term steps a cursor through normalized text, splitting on anything
 * that is not an Arabic letter and applying the article rule. build_hadith_match turns a query
 * into prefix terms joined by OR. strip_arabic_marks and normalize_quran_arabic each fold less
 * than normalize_arabic. Every case struct carries a name, which PrintTo and the test-name lambda
 * use so that failures show that name instead of raw bytes.
 */
#include "text/arabic_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lumara {
namespace {

// Pulls terms until the cursor answers nullopt, copying each one into an owned string.
std::vector<std::string> pieces_of(std::string_view normalized) {
  ArabicTermCursor cursor{normalized};
  std::vector<std::string> pieces;
  while (auto piece = next_arabic_term(cursor)) pieces.emplace_back(*piece);
  return pieces;
}

struct NormalizeCase {
  const char* name;
  std::string input;
  std::string output;
  // PrintTo is the hook gtest uses to print a parameter. Printing only the name keeps failure
  // output readable.
  friend void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.name; }
};

class NormalizeArabicTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeArabicTest, MapsCodePoints) {
  EXPECT_EQ(normalize_arabic(GetParam().input), GetParam().output);
}

// The lambda uses each case's name as the test-name suffix, so names must be unique and contain
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeArabicTest,
    testing::Values(NormalizeCase{"Empty", "", ""},
                    NormalizeCase{"HarakatDropped", "بِسْمِ اللَّهِ", "بسم الله"},
                    NormalizeCase{"TanwinAndSukun", "كِتَابٌ مُبِينٌ", "كتاب مبين"},
                    NormalizeCase{"TatweelDropped", "الرحمـــن", "الرحمن"},
                    NormalizeCase{"SuperscriptAlefDropped", "ٱلرَّحْمَـٰنِ", "الرحمن"},
                    NormalizeCase{"HonorificSignsDropped", "محمد\u0610\u061A", "محمد"},
                    NormalizeCase{"FurtherVowelMarksDropped", "ا\u0653\u0654\u0655\u065F", "ا"},
                    NormalizeCase{"SmallHighLigaturesDropped", "فيه\u06D6\u06DC", "فيه"},
                    NormalizeCase{"SmallQuranicSignsDropped", "ه\u06DF\u06E5\u06E8\u06EA\u06ED",
                                  "ه"},
                    NormalizeCase{"SignsKept", "\u06DD\u06DE\u06E9", "\u06DD\u06DE\u06E9"},
                    NormalizeCase{"AlefForms", "آ أ إ ٱ", "ا ا ا ا"},
                    NormalizeCase{"WawWithHamza", "مؤمن", "مومن"},
                    NormalizeCase{"YehWithHamzaAndAlefMaksura", "شيئ على", "شيي علي"},
                    NormalizeCase{"TehMarbuta", "رحمة", "رحمه"},
                    NormalizeCase{"LatinAndDigitsUnchanged", "Hadith 12 ٣", "Hadith 12 ٣"},
                    NormalizeCase{"InvalidUtf8Replaced", "ب\xFFت", "ب\uFFFDت"}),
    [](const testing::TestParamInfo<NormalizeCase>& info) { return std::string(info.param.name); });

struct PiecesCase {
  const char* name;
  std::string normalized;
  std::vector<std::string> pieces;
  friend void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }
};

class ArabicTermTest : public testing::TestWithParam<PiecesCase> {};

TEST_P(ArabicTermTest, SplitsAndAppliesTheArticleRule) {
  EXPECT_EQ(pieces_of(GetParam().normalized), GetParam().pieces);
}

// The leading "ال" is dropped only from words longer than three letters. "الكتاب" (6 letters)
// becomes "كتاب" and "الله" (4) becomes "له", while "الم" (3) and "ال" (2) stay. "بالكتاب" also
// stays, because the article is not at the start. Tatweel is counted as part of a word.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArabicTermTest,
    testing::Values(
        PiecesCase{"Empty", "", {}}, PiecesCase{"BlanksOnly", "   ", {}},
        PiecesCase{"ArticleDroppedFromLongWord", "الكتاب", {"كتاب"}},
        PiecesCase{"ThreeLetterWordKeepsArticle", "الم", {"الم"}},
        PiecesCase{"ArticleAloneStays", "ال", {"ال"}},
        PiecesCase{"FourLettersLoseArticle", "الله", {"له"}},
        PiecesCase{"ArticleOnlyAtStart", "بالكتاب", {"بالكتاب"}},
        PiecesCase{"OneLetterWordKeptByTheIterator", "و قال", {"و", "قال"}},
        PiecesCase{"LatinAndDigitsSeparate", "قالA12٣قال", {"قال", "قال"}},
        PiecesCase{"PersianLettersSeparate", "كتاب\u06A9تب\u06CCما", {"كتاب", "تب", "ما"}},
        PiecesCase{"KeptSignsSeparate", "فيه\u06DEهدي\u06E9", {"فيه", "هدي"}},
        PiecesCase{"ReplacementCharacterSeparates", "ب\uFFFDت", {"ب", "ت"}},
        PiecesCase{"TatweelSurvivesOnlyIfNotNormalized", "ا\u0640ب", {"ا\u0640ب"}},
        PiecesCase{"PunctuationSeparates", "قال: «نعم»، حدثنا.", {"قال", "نعم", "حدثنا"}}),
    [](const testing::TestParamInfo<PiecesCase>& info) { return std::string(info.param.name); });

struct MatchCase {
  const char* name;
  std::string query;
  std::string match;
  friend void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }
};

class HadithMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(HadithMatchTest, BuildsPrefixTerms) {
  EXPECT_EQ(build_hadith_match(GetParam().query), GetParam().match);
}

// Words shorter than two letters are dropped, and each remaining word gets a "*" for prefix
// search. Only the first eight terms are kept. "إليك" normalizes to "اليك", which has four
// letters, so its article goes and it becomes "يك*". Latin text and FTS operators produce no
// terms.
INSTANTIATE_TEST_SUITE_P(
    Cases, HadithMatchTest,
    testing::Values(MatchCase{"Empty", "", ""}, MatchCase{"LatinOnly", "prayer fasting", ""},
                    MatchCase{"DigitsAndPunctuation", "12 ٣٤ ?!", ""},
                    MatchCase{"OneLetterDropped", "و", ""},
                    MatchCase{"TwoLettersKept", "من", "من*"},
                    MatchCase{"VowelledEqualsUnvowelled", "الصَّلَاةُ", "صلاه*"},
                    MatchCase{"Unvowelled", "الصلاة", "صلاه*"},
                    MatchCase{"TatweelInsideWord", "صـــلاة", "صلاه*"},
                    MatchCase{"ArticleAloneMatchesPrefix", "ال", "ال*"},
                    MatchCase{"ThreeLetterWithArticle", "الم", "الم*"},
                    MatchCase{"AlefFormsFolded", "أنزل إليك آمن", "انزل* OR يك* OR امن*"},
                    MatchCase{"TenWordsGiveEight", "كتب قرا سمع علم عمل صلى صام حج زكى دعا",
                              "كتب* OR قرا* OR سمع* OR علم* OR عمل* OR صلي* OR صام* OR حج*"},
                    MatchCase{"FtsSyntaxIgnored", "\"قال\" NEAR(نعم) OR col:حدث* ^بل",
                              "قال* OR نعم* OR حدث* OR بل*"},
                    MatchCase{"InvalidUtf8Separates", "قال\xC0\xAFنعم", "قال* OR نعم*"}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Unlike normalize_arabic, hamza forms and teh marbuta are kept, but alef wasla still becomes a
// plain alef. A superscript alef is dropped without adding an alef, giving "الكتب". Removing a
// standalone sign leaves the spaces on both sides of it.
TEST(StripArabicMarksTest, DropsMarksButKeepsLetterSpellings) {
  EXPECT_EQ(strip_arabic_marks("ٱلرَّحْمَـٰنِ"), "الرحمن");
  EXPECT_EQ(strip_arabic_marks("ذَٰلِكَ ٱلْكِتَـٰبُ لَا رَيْبَ ۛ فِيهِ"), "ذلك الكتب لا ريب  فيه");
  EXPECT_EQ(strip_arabic_marks("أَنْعَمْتَ عَلَيْهِمْ رَحْمَةً"), "أنعمت عليهم رحمة");
  EXPECT_EQ(strip_arabic_marks("\xFF"), "\uFFFD");
}

class NormalizeQuranArabicTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeQuranArabicTest, FoldsSpellingsTheQuranIndexAndQueriesShare) {
  EXPECT_EQ(normalize_quran_arabic(GetParam().input), GetParam().output);
}

// Differs from normalize_arabic in three ways: teh marbuta and Urdu letters are kept, and a hamza
// becomes a plain alef only when an alef follows it, with marks allowed in between. A hamza in any
// other position stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeQuranArabicTest,
    testing::Values(
        NormalizeCase{"Empty", "", ""}, NormalizeCase{"AlefForms", "آ أ إ ٱ ا", "ا ا ا ا ا"},
        NormalizeCase{"HamzaCarriers", "يؤمنون شيئا", "يومنون شييا"},
        NormalizeCase{"AlefMaksura", "على هدى", "علي هدي"},
        NormalizeCase{"MarksAndSuperscriptAlefDropped", "ٱلرَّحْمَـٰنِ ذَٰلِكَ", "الرحمن ذلك"},
        // The Uthmani text writes alef with madda as a hamza before an alef, with marks between.
        NormalizeCase{"HamzaBeforeAlefIsAlefWithMadda", "ءَامَنُوا۟ ٱلْقُرْءَانُ", "امنوا القران"},
        NormalizeCase{"HamzaBeforeFoldedAlef", "ءآ ءأ", "ا ا"},
        NormalizeCase{"HamzaElsewhereKept", "مَآءً شَىْءٍ سُوٓءَ", "ماء شيء سوء"},
        NormalizeCase{"HamzaAfterAlefKept", "جاءوا", "جاءوا"},
        NormalizeCase{"TehMarbutaKept", "رحمة رحمه", "رحمة رحمه"},
        NormalizeCase{"UrduLettersKept", "ہے کی گھر", "ہے کی گھر"},
        NormalizeCase{"LatinAndDigitsUnchanged", "Mercy 12 ٣", "Mercy 12 ٣"},
        NormalizeCase{"InvalidUtf8Replaced", "ب\xFFت", "ب\uFFFDت"}),
    [](const testing::TestParamInfo<NormalizeCase>& info) { return std::string(info.param.name); });

// Once the cursor is exhausted, further calls keep answering nullopt.
TEST(ArabicTermTest, IteratorStopsAndStaysStopped) {
  const std::string text = "قال نعم";
  ArabicTermCursor cursor{text};
  EXPECT_EQ(next_arabic_term(cursor), "قال");
  EXPECT_EQ(next_arabic_term(cursor), "نعم");
  EXPECT_EQ(next_arabic_term(cursor), std::nullopt);
  EXPECT_EQ(next_arabic_term(cursor), std::nullopt);
}

}  // namespace
}  // namespace lumara
