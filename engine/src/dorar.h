// Reader of the online hadith site's search reply: a JSON object whose `ahadith`.`result` member
// holds an HTML fragment with one block per result. All functions are pure and thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumara::dorar {

// The class of a scholar's verdict; values 5 to 7 are unused, anything from 5 up is rejected.
enum class GradeClass : std::uint8_t {
  Sahih = 0,            // sound
  Hasan = 1,            // good
  SahihLiGhayrihi = 2,  // sound through support
  HasanLiGhayrihi = 3,  // good through support
  HasanSahih = 4,       // good and sound
  Weak = 8,             // rejected, empty or not recognised
};

// One result of the site. Texts are UTF-8 with the HTML entities left undecoded.
struct ParsedHadith {
  std::string text;
  std::string narrator;
  std::string muhaddith;  // the scholar who graded it
  std::string source;     // the book
  std::string page;       // page or number in the book
  std::string grade;      // the scholar's verdict
  GradeClass grade_class = GradeClass::Weak;

  friend bool operator==(const ParsedHadith&, const ParsedHadith&) = default;
};

// Verdict terms that reject a result wherever they appear; tested in this order.
inline constexpr std::array<std::string_view, 16> WEAK_GRADE_TERMS = {
    "ضعيف",     "موضوع",     "منكر",       "متروك", "باطل",  "شاذ",       "لا يصح", "لا يثبت",
    "غير صحيح", "ليس بصحيح", "ليس بالقوي", "واه",   "مجهول", "لا أصل له", "مضطرب",  "مرسل",
};

// Separates the result blocks inside the reply's HTML.
inline constexpr std::string_view kBlockSeparator = "--------------";

// The results of one reply, in the site's order, or the JSON parser's error text.
std::expected<std::vector<ParsedHadith>, std::string> parse_dorar_response(std::string_view reply);

// One result from one block, or nothing when the block has no usable text.
std::optional<ParsedHadith> parse_hadith_block(std::string_view piece);

// The trimmed, tag-free text after `label` up to the next "<span" (or, when there is none, the
// next line feed); empty when the label is absent.
std::string extract_labelled_value(std::string_view piece, std::string_view label);

// `text` without anything inside angle brackets; entities are not decoded.
std::string strip_tags(std::string_view text);

GradeClass classify_grade(std::string_view grade);

bool is_accepted_grade(const ParsedHadith& hadith);

// Walks the pieces between separators of a result fragment. A fragment without a separator is one
// piece.
struct HadithBlockCursor {
  std::string_view rest;
  bool done = false;
};

// The next piece that contains "hadith-info", or nothing at the end.
std::optional<std::string_view> next_hadith_block(HadithBlockCursor& cursor);

// The results of every result block of `fragment`, in order; blocks that yield nothing are
// dropped.
std::vector<ParsedHadith> collect_hadith_blocks(std::string_view fragment);

}  // namespace lumara::dorar
