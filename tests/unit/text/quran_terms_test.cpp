#include "text/quran_terms.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lumara {
namespace {

struct MatchCase {
  const char* name;
  std::string query;
  std::string match;
  friend void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }
};

class QuranMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(QuranMatchTest, BuildsQuotedTermsJoinedByOr) {
  EXPECT_EQ(build_quran_match(GetParam().query), GetParam().match);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuranMatchTest,
    testing::Values(
        MatchCase{"Empty", "", ""}, MatchCase{"PunctuationOnly", "?!., ;:-", ""},
        MatchCase{"OneLetterWordsOnly", "a b c I", ""},
        MatchCase{"CommaAndBang", "mercy, forgiveness!", R"("mercy" OR "forgiveness")"},
        MatchCase{"ApostropheLeavesShortTail", "don't", R"("don")"},
        MatchCase{"DigitsAndSlash", "24/7", R"("24")"},
        MatchCase{"UnderscoreSeparates", "light_darkness", R"("light" OR "darkness")"},
        MatchCase{"CaseKept", "Mercy", R"("Mercy")"},
        MatchCase{"FirstEightOfTen", "aa bb cc dd ee ff gg hh ii jj",
                  R"("aa" OR "bb" OR "cc" OR "dd" OR "ee" OR "ff" OR "gg" OR "hh")"},
        MatchCase{"ShortWordsDoNotCountTowardsEight",
                  "a aa b bb c cc d dd e ee f ff g gg h hh i ii",
                  R"("aa" OR "bb" OR "cc" OR "dd" OR "ee" OR "ff" OR "gg" OR "hh")"},
        // Quotes, FTS5 operators and column filters are separators or plain words.
        MatchCase{"QuoteInjection", R"(mercy" OR ayah_fts:"x)",
                  R"("mercy" OR "OR" OR "ayah" OR "fts")"},
        MatchCase{"OperatorsBecomeWords", "NEAR(light darkness) AND NOT *^ x",
                  R"("NEAR" OR "light" OR "darkness" OR "AND" OR "NOT")"},
        MatchCase{"ColumnFilter", "{surah ayah}: light", R"("surah" OR "ayah" OR "light")"},
        // Arabic marks go, as the index holds the text without them, so a word copied from a
        // mushaf is the word typed without them. A word the spelling fold changes is looked up
        // folded too; the word as typed stays first, for the Urdu and English columns.
        MatchCase{"ArabicWithoutFoldableLetters", "الرحمن الرحيم", R"("الرحمن" OR "الرحيم")"},
        MatchCase{"FoldedFormFollowsTheTypedWord", "آمنوا بالله",
                  R"("آمنوا" OR "امنوا" OR "بالله")"},
        MatchCase{"EveryChangedWordGetsItsFoldedForm", "القرآن إلى",
                  R"("القرآن" OR "القران" OR "إلى" OR "الي")"},
        MatchCase{"MushafHamzaBeforeAlef", "ءَامَنُوا۟", R"("ءامنوا" OR "امنوا")"},
        MatchCase{"FoldedToOneLetterNotAdded", "ءا", R"("ءا")"},
        MatchCase{"UrduWordKeptAsTyped", "آسمان", R"("آسمان" OR "اسمان")"},
        MatchCase{"FoldedFormsDoNotCountTowardsEight", "أا أب أت أث أج أح أخ أد أذ أر",
                  R"("أا" OR "اا" OR "أب" OR "اب" OR "أت" OR "ات" OR "أث" OR "اث" OR "أج" OR )"
                  R"("اج" OR "أح" OR "اح" OR "أخ" OR "اخ" OR "أد" OR "اد")"},
        MatchCase{"VowelledArabicIsItsLetters", "بِسْمِ", R"("بسم")"},
        MatchCase{"MushafAllahWithAlefWasla", "ٱللَّهِ", R"("الله")"},
        MatchCase{"SuperscriptAlefDropped", "ٱلرَّحْمَٰنِ", R"("الرحمن")"},
        // A mark that Unicode does not count as a letter no longer splits the word.
        MatchCase{"QuranicSignInsideWord", "قَالُوٓا۟ ءَامَنَّا", R"("قالوا" OR "ءامنا" OR "امنا")"},
        MatchCase{"TatweelDropped", "اللـــه", R"("الله")"},
        // A one-letter word stays too short once its marks are gone, as it is without them.
        MatchCase{"VowelledOneLetterWordDrops", "وَ ٱللَّهِ", R"("الله")"},
        MatchCase{"UrduWords", "اللہ کے نام", R"("اللہ" OR "کے" OR "نام")"},
        MatchCase{"ArabicIndicDigits", "٢٤ ٧", R"("٢٤")"},
        MatchCase{"ArabicCommaSeparates", "رحمة،مغفرة", R"("رحمة" OR "مغفرة")"},
        MatchCase{"LetterNumberAndOtherNumber", "ⅫⅫ ½½ x", R"("ⅫⅫ" OR "½½")"},
        MatchCase{"TwoCodePointsCountedNotBytes", "é ün", R"("ün")"},
        MatchCase{"EmojiSeparates", "light🙂dark", R"("light" OR "dark")"},
        MatchCase{"NonBreakingSpaceSeparates", "light\u00A0dark", R"("light" OR "dark")"},
        MatchCase{"InvalidUtf8Separates",
                  "light\xFF\xFE"
                  "dark\xC3",
                  R"("light" OR "dark")"},
        MatchCase{"TruncatedSequenceInsideWord",
                  "ab\xE2\x82"
                  "cd",
                  R"("ab" OR "cd")"}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(QuranTermsTest, IteratorYieldsEveryQualifyingWordLazily) {
  QuranTermCursor cursor{"one two three four five six seven eight nine ten"};
  std::vector<std::string> terms;
  while (auto term = next_quran_term(cursor)) terms.push_back(*term);
  ASSERT_EQ(terms.size(), 10u);
  EXPECT_EQ(terms.front(), "\"one\"");
  EXPECT_EQ(terms.back(), "\"ten\"");
  EXPECT_FALSE(next_quran_term(cursor));
}

TEST(QuranTermsTest, VeryLongQueryKeepsEightTerms) {
  std::string query;
  for (int i = 0; i < 100000; ++i) query += "word ";
  const std::string match = build_quran_match(query);
  EXPECT_EQ(match,
            R"("word" OR "word" OR "word" OR "word" OR "word" OR "word" OR "word" OR "word")");
}

TEST(QuranTermsTest, WordCharactersFollowUnicodeProperties) {
  struct Case {
    char32_t c;
    bool word;
  };
  const Case cases[] = {
      {U'a', true},     {U'Z', true},  {U'0', true},  {U'_', false},  {U'\'', false},
      {U'"', false},    {U'*', false}, {U' ', false}, {0x0628, true},  // beh
      {0x064E, true},                                                  // fatha: Other_Alphabetic
      {0x0670, true},    // superscript alef: Other_Alphabetic
      {0x0640, true},    // tatweel: Lm
      {0x0660, true},    // Arabic-Indic digit zero: Nd
      {0x2167, true},    // Roman numeral eight: Nl
      {0x00BD, true},    // vulgar fraction one half: No
      {0x060C, false},   // Arabic comma
      {0x06DD, false},   // end of ayah: Cf
      {0x200F, false},   // right-to-left mark
      {0x0301, false},   // combining acute: Mn but not Alphabetic
      {0x1F642, false},  // emoji
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_quran_word_char(c.c), c.word) << std::hex << static_cast<unsigned>(c.c);
  }
}

}  // namespace
}  // namespace lumara
