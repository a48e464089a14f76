/*
 * Tests the parsing chain for a hadith search site's reply. parse_dorar_response reads the HTML
 * fragment at "ahadith.result" in the JSON. next_hadith_block cuts that fragment at
 * kBlockSeparator into pieces, and parse_hadith_block reads the text and the labelled fields from
 * each piece. classify_grade then maps the verdict text to a GradeClass. The block and reply_with
 * helpers build input shaped like the site's, so each stage can be tested on its own and through
 * the whole chain.
 */
#include "dorar.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace lumara::dorar {
namespace {

// One result block shaped like the site's: the text element, then the labelled details and the
// summary verdict.
std::string block(std::string_view text, std::string_view grade = "صحيح",
                  std::string_view grader = "البخاري") {
  // Builds a block with the narrator, source and page fixed and only the text, grade and grader
  // varying. The "<br>" after the page is a tag, so it is stripped and the page reads "6018".
  std::string b;
  b += "<div class=\"hadith\" style=\"text-align:justify;\">";
  b += text;
  b += "</div><div class=\"hadith-info\"><span class=\"info-subtitle\">الراوي:</span> أبو هريرة ";
  b += "<span class=\"info-subtitle\">المحدث:</span> ";
  b += grader;
  b += " <span class=\"info-subtitle\">المصدر:</span> صحيح البخاري ";
  b += "<span class=\"info-subtitle\">الصفحة أو الرقم:</span> 6018 <br>\n";
  b += "<span class=\"info-subtitle\">خلاصة حكم المحدث:</span> <span>";
  b += grade;
  b += "</span></div>";
  return b;
}

// Produces {"ahadith":{"result":fragment}}, which is the only place where parse_dorar_response
// looks for the HTML.
std::string reply_with(std::string_view fragment) {
  return nlohmann::json{{"ahadith", {{"result", fragment}}}}.dump();
}

// --- the result text ---------------------------------------------------------------------------

struct TextCase {
  // Doubles as the instantiated test's name through the lambda at the end of
  // INSTANTIATE_TEST_SUITE_P, so it must be a valid identifier.
  std::string name;
  std::string raw;       // what the text element holds
  std::string expected;  // the record's text; empty: the block yields nothing
};

class BlockText : public testing::TestWithParam<TextCase> {};

TEST_P(BlockText, IsCleanedAsTheSiteShowsIt) {
  // The raw text is wrapped in a complete block, so every other field is present and only the text
  // cleaning decides whether a record comes back.
  const auto parsed = parse_hadith_block(block(GetParam().raw));
  if (GetParam().expected.empty()) {
    EXPECT_FALSE(parsed.has_value());
  } else {
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->text, GetParam().expected);
  }
}

// The cases fix the cleaning rules. A leading run of up to five ASCII digits and its hyphen are
// cut, with the blanks around them. Six digits, Arabic-Indic digits or a letter before the hyphen
// keep everything. Only the first hyphen counts. Trailing blanks, commas and full stops go, but
// inner ones stay. Tags are dropped and entities stay encoded. A text left empty yields no record.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockText,
    testing::Values(
        TextCase{"number_blank_hyphen_blank", "12 - إنما الأعمال بالنيات", "إنما الأعمال بالنيات"},
        TextCase{"five_digits_and_hyphen", "12345-إنما الأعمال", "إنما الأعمال"},
        TextCase{"six_digits_and_hyphen_stay", "123456-إنما الأعمال", "123456-إنما الأعمال"},
        TextCase{"leading_hyphen", "- إنما الأعمال", "إنما الأعمال"},
        TextCase{"hyphen_after_letters_stays", "قال - إنما الأعمال", "قال - إنما الأعمال"},
        TextCase{"only_first_hyphen", "3 - 4 - إنما", "4 - إنما"},
        TextCase{"arabic_indic_digits_stay", "١٢ - إنما", "١٢ - إنما"},
        TextCase{"digits_then_letter_before_hyphen", "12a - إنما", "12a - إنما"},
        TextCase{"surrounding_white_space", " \n\u00A0 7 -  إنما \n", "إنما"},
        TextCase{"trailing_blank_comma_stop", "إنما الأعمال ،.", "إنما الأعمال"},
        TextCase{"trailing_marks_then_white_space", "إنما...\u00A0", "إنما"},
        TextCase{"inner_marks_stay", "إنما، الأعمال. بالنيات", "إنما، الأعمال. بالنيات"},
        TextCase{"only_marks_is_skipped", "  . ، .،", ""},
        TextCase{"number_only_is_skipped", "12 - ", ""}, TextCase{"empty_is_skipped", "", ""},
        TextCase{"tags_removed", "1 - <span class=\"search-keys\">إنما</span> الأعمال",
                 "إنما الأعمال"},
        TextCase{"entities_left_undecoded", "قال: &quot;إنما&quot; &amp;.",
                 "قال: &quot;إنما&quot; &amp;"}),
    [](const auto& info) { return info.param.name; });

TEST(ParseHadithBlock, SkipsABlockWithoutItsTextElement) {
  const std::string good = block("إنما الأعمال");
  EXPECT_TRUE(parse_hadith_block(good).has_value());

  std::string no_class = good;
  // 14 is the length of `class="hadith"`. Renaming the class hides the text element, so the same
  // block that parsed above now gives nothing.
  no_class.replace(no_class.find("class=\"hadith\""), 14, "class=\"hadeeth\"");
  EXPECT_FALSE(parse_hadith_block(no_class).has_value());

  // A text element needs both the closing ">" of its opening tag and a "</div>" after it; lacking
  // either, no record is produced.
  EXPECT_FALSE(parse_hadith_block("<div class=\"hadith\"").has_value());               // no ">"
  EXPECT_FALSE(parse_hadith_block("<div class=\"hadith\">إنما الأعمال").has_value());  // no </div>
}

TEST(ParseHadithBlock, ReadsEveryField) {
  // The field order is text, narrator, muhaddith, source, page, grade, grade_class. The grade
  // keeps its brackets verbatim while the classification still sees Sahih.
  const auto parsed = parse_hadith_block(block("1 - إنما الأعمال بالنيات", "[صحيح]"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, (ParsedHadith{"إنما الأعمال بالنيات", "أبو هريرة", "البخاري", "صحيح البخاري",
                                   "6018", "[صحيح]", GradeClass::Sahih}));
}

TEST(ParseHadithBlock, GradeMarkupMissingGivesAnEmptyWeakGrade) {
  // A missing grade only empties the grade. The block still parses, and an empty grade classifies
  // as Weak, so such records are not accepted.
  const std::string text = "<div class=\"hadith\">إنما</div><div class=\"hadith-info\">";
  for (const std::string& tail :
       {std::string(""),                                        // no label
        std::string("خلاصة حكم المحدث:</span> صحيح"),           // no ">"
        std::string("خلاصة حكم المحدث:</span> <span>صحيح")}) {  // no </span>
    const auto parsed = parse_hadith_block(text + tail);
    ASSERT_TRUE(parsed.has_value()) << tail;
    EXPECT_EQ(parsed->grade, "") << tail;
    EXPECT_EQ(parsed->grade_class, GradeClass::Weak) << tail;
  }
}

TEST(ParseHadithBlock, GradeIsTagFreeAndTrimmed) {
  const auto parsed = parse_hadith_block(block("إنما", " <b>إسناده</b> صحيح\u00A0"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->grade, "إسناده صحيح");
  EXPECT_EQ(parsed->grade_class, GradeClass::Sahih);
}

TEST(ParseHadithBlock, MissingGraderLabelIsFoundInsideTheSummaryLabel) {
  // No "المحدث:" label of its own: the summary label ends with the same text.
  const std::string piece =
      "<div class=\"hadith\">إنما</div><div class=\"hadith-info\">"
      "<span class=\"info-subtitle\">الراوي:</span> عمر "
      "<span class=\"info-subtitle\">خلاصة حكم المحدث:</span> <span>صحيح</span></div>";
  const auto parsed = parse_hadith_block(piece);
  ASSERT_TRUE(parsed.has_value());
  // Searching for "المحدث:</span>" hits the end of the summary label. The value after it, "
  // <span>صحيح", ends at once at the next span, so the muhaddith is empty.
  EXPECT_EQ(parsed->muhaddith, "");
  EXPECT_EQ(parsed->narrator, "عمر");
  // A label that is missing gives an empty string, not a failed parse.
  EXPECT_EQ(parsed->source, "");
  EXPECT_EQ(parsed->page, "");
  EXPECT_EQ(parsed->grade, "صحيح");

  const std::string with_words =
      "<div class=\"hadith\">إنما</div>"
      "<span>خلاصة حكم المحدث:</span> بعد الباب <span>حسن</span>";
  // Here words stand before the next span, so the text after the summary label, "بعد الباب",
  // becomes the muhaddith.
  EXPECT_EQ(parse_hadith_block(with_words)->muhaddith, "بعد الباب");
}

// --- labelled values ---------------------------------------------------------------------------

struct LabelCase {
  std::string name;
  std::string piece;
  std::string expected;
};

class LabelledValue : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelledValue, RunsToTheNextSpanOrLineFeed) {
  // The label passed includes its closing "</span>", so the value starts right after the label's
  // own tag.
  EXPECT_EQ(extract_labelled_value(GetParam().piece, "الراوي:</span>"), GetParam().expected);
}

// The value runs to the next "<span" when there is one, keeping any line feeds before it. Without
// a later span it ends at the first line feed, or else at the end. It is then tag-stripped and
// trimmed, and only the first label counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelledValue,
    testing::Values(
        LabelCase{"up_to_span", "<span>الراوي:</span> أنس <span>المحدث:</span> مسلم", "أنس"},
        LabelCase{"line_feed_before_span_does_not_end_it",
                  "<span>الراوي:</span> أنس\nبن مالك <span>x</span>", "أنس\nبن مالك"},
        LabelCase{"line_feed_ends_it_without_span", "<span>الراوي:</span> أنس\nبن مالك", "أنس"},
        LabelCase{"end_of_piece", "<span>الراوي:</span>  أنس بن مالك  ", "أنس بن مالك"},
        LabelCase{"tags_inside_removed", "<span>الراوي:</span> <a href=\"#\">أنس</a><br/><span>",
                  "أنس"},
        LabelCase{"first_occurrence", "الراوي:</span> أ <span> الراوي:</span> ب", "أ"},
        LabelCase{"absent", "<span>المحدث:</span> مسلم", ""},
        LabelCase{"empty_value", "<span>الراوي:</span> <span>", ""},
        LabelCase{"entities_kept", "الراوي:</span> عبد&nbsp;الله<span", "عبد&nbsp;الله"}),
    [](const auto& info) { return info.param.name; });

// --- tags ----------------------------------------------------------------------------------------

TEST(StripTags, CountsDepthAndNeverGoesBelowZero) {
  // strip_tags keeps a depth counter: "<" raises it and ">" lowers it but never below zero. Only
  // characters at depth zero are kept, and ">" itself never is. For "<<i>x>y" the depth runs 1, 2,
  // back to 1, hides x, then 0, so only "y" survives.
  EXPECT_EQ(strip_tags("a<b>c</b>d"), "acd");
  EXPECT_EQ(strip_tags("a>b>c"), "abc");       // stray ">" is dropped, text kept
  EXPECT_EQ(strip_tags("<<i>x>y"), "y");       // nested brackets
  EXPECT_EQ(strip_tags("x<unclosed y"), "x");  // an open tag hides the rest
  EXPECT_EQ(strip_tags("&lt;b&gt; &quot;"), "&lt;b&gt; &quot;");
  // Removing "<br/>" inserts no space, so the words on either side run together.
  EXPECT_EQ(strip_tags("صحيح<br/>البخاري"), "صحيحالبخاري");
}

// --- grades --------------------------------------------------------------------------------------

struct GradeCase {
  std::string grade;
  GradeClass expected;
};

class ClassifyGrade : public testing::TestWithParam<GradeCase> {};

// The rules are tried in a fixed order and the first that matches decides the class. Text that no
// rule matches falls back to Weak.
TEST_P(ClassifyGrade, FirstMatchingRuleDecides) {
  EXPECT_EQ(classify_grade(GetParam().grade), GetParam().expected) << GetParam().grade;
}

// Trimming removes no-break and ideographic spaces as well. Any weak wording overrides a sahih
// word. "حسن صحيح" in either order is HasanSahih, and that rule outranks the لغيره rules.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyGrade,
    testing::Values(GradeCase{"صحيح", GradeClass::Sahih}, GradeCase{"[صحيح]", GradeClass::Sahih},
                    GradeCase{"إسناده صحيح", GradeClass::Sahih},
                    GradeCase{"إسناده صحيح على شرط مسلم", GradeClass::Sahih},
                    GradeCase{"حسن", GradeClass::Hasan}, GradeCase{"إسناده حسن", GradeClass::Hasan},
                    GradeCase{"صحيح لغيره", GradeClass::SahihLiGhayrihi},
                    GradeCase{"حسن لغيره", GradeClass::HasanLiGhayrihi},
                    GradeCase{"حسن صحيح", GradeClass::HasanSahih},
                    GradeCase{"صحيح حسن", GradeClass::HasanSahih},
                    // the good-and-sound rule comes before the through-support rules
                    GradeCase{"حسن صحيح لغيره", GradeClass::HasanSahih},
                    GradeCase{"\u00A0 صحيح \u3000", GradeClass::Sahih},
                    GradeCase{"ضعيف", GradeClass::Weak},
                    GradeCase{"إسناده ضعيف جدا", GradeClass::Weak},
                    GradeCase{"صحيح وفيه راو مجهول", GradeClass::Weak},
                    GradeCase{"غير صحيح", GradeClass::Weak},
                    GradeCase{"لا أصل له", GradeClass::Weak},
                    GradeCase{"رجاله ثقات", GradeClass::Weak},  // not recognised
                    GradeCase{"", GradeClass::Weak}, GradeCase{" \n ", GradeClass::Weak}));

TEST(ClassifyGradeTerms, EveryWeakTermRejectsEvenBesideSahih) {
  // Each term in WEAK_GRADE_TERMS must force Weak whether it stands after "صحيح" or before "حسن
  // صحيح".
  for (const std::string_view term : WEAK_GRADE_TERMS) {
    EXPECT_EQ(classify_grade(std::string("صحيح ") + std::string(term)), GradeClass::Weak) << term;
    EXPECT_EQ(classify_grade(std::string(term) + " حسن صحيح"), GradeClass::Weak) << term;
  }
}

TEST(IsAcceptedGrade, AcceptsBelowFive) {
  ParsedHadith h;
  for (auto c : {GradeClass::Sahih, GradeClass::Hasan, GradeClass::SahihLiGhayrihi,
                 GradeClass::HasanLiGhayrihi, GradeClass::HasanSahih}) {
    h.grade_class = c;
    EXPECT_TRUE(is_accepted_grade(h));
  }
  h.grade_class = GradeClass::Weak;
  EXPECT_FALSE(is_accepted_grade(h));
  // A raw value of 5 forced into the enum is refused as well.
  h.grade_class = static_cast<GradeClass>(5);
  EXPECT_FALSE(is_accepted_grade(h));
}

// --- blocks and the whole reply ----------------------------------------------------------------

std::vector<std::string> pieces(std::string_view fragment) {
  // The cursor remembers its position in the fragment; next_hadith_block returns pieces until it
  // yields nothing.
  std::vector<std::string> out;
  HadithBlockCursor cursor{fragment};
  while (auto piece = next_hadith_block(cursor)) out.emplace_back(*piece);
  return out;
}

TEST(NextHadithBlock, YieldsOnlyPiecesWithTheInfoMarkerInOrder) {
  // Pieces without the case-sensitive "hadith-info" marker are skipped. Empty pieces between
  // doubled separators vanish, and a final piece without a trailing separator is still returned.
  const std::string sep(kBlockSeparator);
  EXPECT_EQ(pieces("a hadith-info 1" + sep + "no marker" + sep + "hadith-info 2" + sep),
            (std::vector<std::string>{"a hadith-info 1", "hadith-info 2"}));
  EXPECT_EQ(pieces("only hadith-info"), (std::vector<std::string>{"only hadith-info"}));
  EXPECT_EQ(pieces(sep + sep + "hadith-info" + sep + sep),
            (std::vector<std::string>{"hadith-info"}));
  EXPECT_EQ(pieces(""), std::vector<std::string>{});
  EXPECT_EQ(pieces("HADITH-INFO"), std::vector<std::string>{});  // case counts
  // A longer run of hyphens splits at the first fourteen.
  EXPECT_EQ(pieces("hadith-info" + sep + "---hadith-info"),
            (std::vector<std::string>{"hadith-info", "---hadith-info"}));
}

TEST(ParseDorarResponse, ReadsEveryResultInTheSiteOrder) {
  // Five pieces go in and three records come out. The piece with no info marker is skipped. The "3
  // - ..." block loses its number and its trailing stops, leaving empty text. The survivors keep
  // the site's order.
  const std::string sep = "\n" + std::string(kBlockSeparator) + "\n";
  const std::string fragment = block("1 - الأول", "صحيح", "البخاري") + sep +
                               block("2 - الثاني", "ضعيف", "الألباني") + sep +
                               "<div class=\"hadith\">no info marker here</div>" + sep +
                               block("3 - ...", "حسن") + sep +  // text empty after cutting
                               block("4 - الرابع", "حسن لغيره", "شعيب الأرناؤوط");
  const auto parsed = parse_dorar_response(reply_with(fragment));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_EQ(parsed->size(), 3u);
  EXPECT_EQ((*parsed)[0].text, "الأول");
  EXPECT_EQ((*parsed)[0].grade_class, GradeClass::Sahih);
  EXPECT_EQ((*parsed)[1].text, "الثاني");
  EXPECT_EQ((*parsed)[1].muhaddith, "الألباني");
  EXPECT_EQ((*parsed)[1].grade_class, GradeClass::Weak);
  EXPECT_EQ((*parsed)[2].text, "الرابع");
  EXPECT_EQ((*parsed)[2].grade, "حسن لغيره");
  EXPECT_EQ((*parsed)[2].grade_class, GradeClass::HasanLiGhayrihi);
}

TEST(ParseDorarResponse, ReplyWithoutSeparatorIsOnePiece) {
  const auto parsed = parse_dorar_response(reply_with(block("5 - نص واحد")));
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), 1u);
  EXPECT_EQ((*parsed)[0].text, "نص واحد");
}

TEST(ParseDorarResponse, JsonWithoutAResultTextIsEmpty) {
  // A reply that is JSON but has no string at ahadith.result gives an empty list rather than an
  // error. This includes null, numbers, arrays, an empty string and a result at the top level.
  for (const char* reply :
       {R"({})", R"([])", R"("text")", R"(null)", R"({"ahadith":null})", R"({"ahadith":[1]})",
        R"({"ahadith":{}})", R"({"ahadith":{"result":null}})", R"({"ahadith":{"result":42}})",
        R"({"ahadith":{"result":["<div class=\"hadith\">x</div> hadith-info"]}})",
        R"({"ahadith":{"result":""}})",
        R"({"result":"<div class=\"hadith\">x</div>hadith-info"})"}) {
    const auto parsed = parse_dorar_response(reply);
    ASSERT_TRUE(parsed.has_value()) << reply;
    EXPECT_TRUE(parsed->empty()) << reply;
  }
}

TEST(ParseDorarResponse, NotJsonIsTheParsersError) {
  // Only text the JSON reader cannot parse, including a cut-off object, is an error, and the error
  // carries the reader's own "parse error" message.
  for (const char* reply : {"", "<html><body>502 Bad Gateway</body></html>", "{\"ahadith\":"}) {
    const auto parsed = parse_dorar_response(reply);
    ASSERT_FALSE(parsed.has_value()) << reply;
    EXPECT_NE(parsed.error().find("parse error"), std::string::npos) << parsed.error();
  }
}

TEST(ParseDorarResponse, KeepsEscapedHtmlAndEntitiesAsTheyCame) {
  // The JSON escapes are decoded by the JSON reader; the HTML entities are not touched.
  const std::string reply =
      R"({"ahadith":{"result":"<div class=\"hadith\">1 - قال &quot;نعم&quot;\u060c</div>)"
      R"(<div class=\"hadith-info\"><span>خلاصة حكم المحدث:</span> <span>صحيح</span></div>"}})";
  const auto parsed = parse_dorar_response(reply);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  ASSERT_EQ(parsed->size(), 1u);
  EXPECT_EQ((*parsed)[0].text, "قال &quot;نعم&quot;");
  EXPECT_EQ((*parsed)[0].grade_class, GradeClass::Sahih);
}

}  // namespace
}  // namespace lumara::dorar
