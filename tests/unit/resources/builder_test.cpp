// The resource builder's readers and rules, on small inputs made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hadith_db.h"
#include "hadith_sources.h"
#include "quran_sources.h"

namespace lumara::builder {
namespace {

std::vector<QuranVerse> two_surahs() {
  return {{1, 1, "a", "a"}, {1, 2, "b", "b"}, {2, 1, "c", "c"}};
}

TEST(TexTranslationTest, ReadsOneVersePerMacroInQuranOrder) {
  const std::string tex =
      "%% header comment\n"
      "\\qt@newcmd\\qurantrans@en@i{In the name of Allah.\\qt@no{(1)}}\n"
      "\\qt@newcmd\\qurantrans@en@ii{``We believe,'' they say -- truly.\\qt@no{(2)}}\r\n"
      "\\qt@newcmd\\qurantrans@en@iii{\\basmalahen ALIF LAM MIM.\\qt@no{(1)}}\n";
  auto verses = read_tex_translation(tex, two_surahs());
  ASSERT_TRUE(verses) << verses.error();
  EXPECT_EQ(*verses,
            (std::vector<std::string>{"In the name of Allah.",
                                      "\"We believe,\" they say \u2013 truly.", "ALIF LAM MIM."}));
}

TEST(TexTranslationTest, RefusesAnythingThatDoesNotLineUp) {
  struct Case {
    const char* name;
    std::string tex;
  };
  const std::string v1 = "\\qt@newcmd\\qurantrans@en@i{One.\\qt@no{(1)}}\n";
  const std::string v2 = "\\qt@newcmd\\qurantrans@en@ii{Two.\\qt@no{(2)}}\n";
  const Case cases[] = {
      {"TooFew", v1 + v2},
      {"NumeralSkips", v1 + v2 + "\\qt@newcmd\\qurantrans@en@iv{Three.\\qt@no{(1)}}\n"},
      {"WrongVerseNumber", v1 + v2 + "\\qt@newcmd\\qurantrans@en@iii{Three.\\qt@no{(3)}}\n"},
      {"UnknownMarkup", v1 + v2 + "\\qt@newcmd\\qurantrans@en@iii{\\emph{x}.\\qt@no{(1)}}\n"},
      {"EmptyVerse", v1 + v2 + "\\qt@newcmd\\qurantrans@en@iii{ \\qt@no{(1)}}\n"},
      {"TooMany", v1 + v2 + "\\qt@newcmd\\qurantrans@en@iii{x\\qt@no{(1)}}\n" +
                      "\\qt@newcmd\\qurantrans@en@iv{y\\qt@no{(2)}}\n"},
      {"NotAMacro", v1 + "garbage\n" + v2},
  };
  for (const Case& c : cases) EXPECT_FALSE(read_tex_translation(c.tex, two_surahs())) << c.name;
}

TEST(TexTranslationTest, RomanNumerals) {
  EXPECT_EQ(parse_roman("i"), 1);
  EXPECT_EQ(parse_roman("iv"), 4);
  EXPECT_EQ(parse_roman("xliv"), 44);
  EXPECT_EQ(parse_roman("cmlv"), 955);
  EXPECT_EQ(parse_roman("mmmmmmccxxxvi"), 6236);
  EXPECT_EQ(parse_roman(""), 0);
  EXPECT_EQ(parse_roman("ix7"), 0);
}

TEST(QuranJsonTest, TranslationMustMatchTheVerseList) {
  const std::string good =
      R"([{"id":1,"verses":[{"id":1,"translation":" A "},{"id":2,"translation":"B"}]},)"
      R"({"id":2,"verses":[{"id":1,"translation":"C"}]}])";
  auto read = read_quran_json_translation(good, two_surahs());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, (std::vector<std::string>{"A", "B", "C"}));
  // Surah count, verse order and empty texts are all checked.
  EXPECT_FALSE(read_quran_json_translation("[]", two_surahs()));
  EXPECT_FALSE(read_quran_json_translation("not json", two_surahs()));
  std::string shifted = good;
  shifted.replace(shifted.find(R"("id":2,"translation")"), 7, R"("id":3,)");
  EXPECT_FALSE(read_quran_json_translation(shifted, two_surahs()));
}

TEST(QuranVersesTest, VerseListMustBeTheWholeQuran) {
  EXPECT_FALSE(read_validator_verses("[]"));
  EXPECT_FALSE(
      read_validator_verses(R"([{"id":1,"surah":1,"ayah":1,"text":"a","textSimple":"a"}])"));
  EXPECT_FALSE(read_validator_verses("{"));
}

TEST(HadithRulesTest, SahihGrades) {
  struct Case {
    const char* grade;
    bool sahih;
  };
  const Case cases[] = {
      {"Sahih", true},
      {" sahih ", true},
      {"Sahih Lighairihi", true},
      {"Sahih - Agreed Upon", true},
      {"Sahih Muslim (1480)", true},
      {"Sahih Bukhari (1224) Sahih Muslim (570)", true},
      {"Sahih Mutawatir", true},
      {"Sahih,", true},
      {"صحيح", true},
      {"Hasan", false},
      {"Hasan Sahih", false},
      {"Sahih Isnaad", false},
      {"Isnaad Sahih", false},
      {"Sahih Maqtu", false},
      {"Sahih Muquf", false},
      {"Sahih Isnaad Mauquf", false},
      {"Daif", false},
      {"Da'if", false},
      {"Da\u2019if", false},
      {"Sahih. [Abu 'Eisa said:] This Hadith is Hasan Sahih.", false},
      {"Mawdu", false},
      {"", false},
      {"1819", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_sahih_grade(c.grade), c.sahih) << c.grade;
}

TEST(HadithRulesTest, SurfaceableNeedsANumberAndSahihGrades) {
  auto rec = [](std::string collection, std::optional<std::int64_t> number,
                std::vector<HadithGrade> grades) {
    HadithRecord r;
    r.collection = std::move(collection);
    r.number = number;
    r.text_ar = "نص";
    r.grades = std::move(grades);
    return r;
  };
  EXPECT_TRUE(is_surfaceable(rec("bukhari", 1, {})));
  EXPECT_TRUE(is_surfaceable(rec("muslim", 8, {})));
  EXPECT_FALSE(is_surfaceable(rec("muslim", std::nullopt, {})));  // "Introduction 3"
  EXPECT_FALSE(is_surfaceable(rec("abudawud", 1, {})));
  EXPECT_TRUE(is_surfaceable(rec("abudawud", 1, {{"A", "Sahih"}, {"B", "Sahih Lighairihi"}})));
  EXPECT_FALSE(is_surfaceable(rec("abudawud", 1, {{"A", "Sahih"}, {"B", "Daif"}})));
  EXPECT_FALSE(is_surfaceable(rec("tirmidhi", 1, {{"A", "Sahih"}, {"B", "Hasan"}})));
  EXPECT_FALSE(is_surfaceable(rec("someother", 1, {})));
}

TEST(HadithRulesTest, LeadingNumber) {
  EXPECT_EQ(leading_number("8a"), 8);
  EXPECT_EQ(leading_number("272, 273"), 272);
  EXPECT_EQ(leading_number(" 1205 b"), 1205);
  EXPECT_EQ(leading_number("5709-5712"), 5709);
  EXPECT_EQ(leading_number("-3"), -3);
  EXPECT_EQ(leading_number("Introduction 5"), std::nullopt);
  EXPECT_EQ(leading_number(""), std::nullopt);
  EXPECT_EQ(leading_number("99999999999999999999"), std::nullopt);
}

TEST(HadithLinesTest, ParsesTheCorpusFormat) {
  const std::string lines =
      R"({"collection":"muslim","number":"8a","text_ar":" نص ","text_en":null,"grades":[]})"
      "\n\n"
      R"({"collection":"abudawud","number":12,"text_ar":"نص","text_en":"Text",)"
      R"("grades":[{"grader":"Al-Albani","grade":"Sahih"}]})"
      "\n";
  auto records = parse_hadith_lines(lines, "test.jsonl");
  ASSERT_TRUE(records) << records.error();
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].number_text, "8a");
  EXPECT_EQ((*records)[0].number, 8);
  EXPECT_EQ((*records)[0].text_ar, "نص");
  EXPECT_FALSE((*records)[0].text_en);
  EXPECT_EQ((*records)[1].number_text, "12");
  EXPECT_EQ((*records)[1].grades.size(), 1u);

  for (const char* bad : {
           "not json",
           R"({"number":1,"text_ar":"x"})",
           R"({"collection":"a","number":1.5,"text_ar":"x"})",
           R"({"collection":"a","number":1,"text_ar":""})",
           R"({"collection":"a","number":1,"text_ar":"x","text_en":5})",
           R"({"collection":"a","number":1,"text_ar":"x","grades":[{"grader":"A"}]})",
       }) {
    EXPECT_FALSE(parse_hadith_line(bad)) << bad;
  }
  auto located = parse_hadith_lines(lines + "oops\n", "test.jsonl");
  ASSERT_FALSE(located);
  EXPECT_EQ(located.error(), "test.jsonl:4: not JSON");
}

TEST(HadithIndexTest, IndexesTheHostsNormalisedPieces) {
  EXPECT_EQ(hadith_index_text("قَالَ رَسُولُ اللَّهِ ﷺ: «الصَّلاةُ»، 12 و"), "قال رسول له صلاه و");
  EXPECT_EQ(hadith_index_text("Latin only"), "");
}

}  // namespace
}  // namespace lumara::builder
