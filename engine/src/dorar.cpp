/*
 * Turns the site's JSON reply into ParsedHadith records. parse_dorar_response reads the JSON and
 * takes the HTML string at ahadith.result. collect_hadith_blocks then walks it with a
 * HadithBlockCursor, splitting it at kBlockSeparator and keeping only the pieces that contain
 * "hadith-info". parse_hadith_block takes each kept piece's result text from the first hadith div,
 * without tags, leading number or trailing marks, then pulls the verdict and four labelled values
 * from anywhere in the piece. The pieces are views into the reply's string, so they must be parsed
 * before the JSON document is released.
 */
#include "dorar.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "json_read.h"
#include "unicode_text.h"

namespace lumara::dorar {

namespace {

constexpr std::string_view kHadithClass = "class=\"hadith\"";
constexpr std::string_view kDivEnd = "</div>";
constexpr std::string_view kSpanEnd = "</span>";
constexpr std::string_view kSpanStart = "<span";
constexpr std::string_view kBlockMarker = "hadith-info";
constexpr std::string_view kGradeLabel = "خلاصة حكم المحدث:</span>";
constexpr std::string_view kNarratorLabel = "الراوي:</span>";
constexpr std::string_view kMuhaddithLabel = "المحدث:</span>";
constexpr std::string_view kSourceLabel = "المصدر:</span>";
constexpr std::string_view kPageLabel = "الصفحة أو الرقم:</span>";
constexpr std::string_view kArabicComma = "\xD8\x8C";  // U+060C

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

bool all_ascii_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts a leading result number such as "12 - ": only the first hyphen counts, it must lie within
// the first six bytes, and what precedes it must be ASCII digits or nothing.
std::string_view cut_leading_number(std::string_view text) {
  const std::size_t hyphen = text.find('-');
  // The hyphen must lie within bytes 0 to 5. For "12 - text" the hyphen is at 3 and "12" is all
  // digits, so "text" is returned. For "1234567 - x" the hyphen is at 8, so the text is left
  // whole.
  if (hyphen == std::string_view::npos || hyphen > 5) return text;
  if (!all_ascii_digits(trim_white_space(text.substr(0, hyphen)))) return text;
  return trim_white_space(text.substr(hyphen + 1));
}

// Cuts trailing blanks, full stops and Arabic commas.
std::string_view cut_trailing_marks(std::string_view text) {
  text = trim_white_space(text);
  while (!text.empty()) {
    // Each pass strips one mark and the loop repeats, so a mixed tail such as ". . " followed by
    // an Arabic comma is removed in full.
    if (text.back() == ' ' || text.back() == '.') {
      text.remove_suffix(1);
    } else if (text.ends_with(kArabicComma)) {
      text.remove_suffix(kArabicComma.size());
    } else {
      break;
    }
  }
  return trim_white_space(text);
}

std::string extract_grade(std::string_view piece) {
  const std::size_t label = piece.find(kGradeLabel);
  if (label == std::string_view::npos) return {};
  // The label ends with its own "</span>", so the verdict is the content of the next tag: for
  // "<span class=x>V</span>" it is V, trimmed and untagged.
  const std::size_t tag_end = piece.find('>', label + kGradeLabel.size());
  if (tag_end == std::string_view::npos) return {};
  const std::size_t close = piece.find(kSpanEnd, tag_end + 1);
  if (close == std::string_view::npos) return {};
  return std::string(trim_white_space(strip_tags(piece.substr(tag_end + 1, close - tag_end - 1))));
}

}  // namespace

// Characters are kept only at depth 0, and depth counts unclosed '<'. Thus "a<b<c>d>e" gives "ae",
// and a stray '>' at depth 0 is dropped. Everything after an unclosed '<' is lost.
std::string strip_tags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  unsigned depth = 0;
  for (const char c : text) {
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      out.push_back(c);
    }
  }
  return out;
}

std::string extract_labelled_value(std::string_view piece, std::string_view label) {
  const std::size_t at = piece.find(label);
  if (at == std::string_view::npos) return {};
  std::string_view rest = piece.substr(at + label.size());
  // The next label begins with "<span", so the value runs up to it. The line feed is used only
  // when no span follows.
  std::size_t end = rest.find(kSpanStart);
  if (end == std::string_view::npos) end = rest.find('\n');
  if (end != std::string_view::npos) rest = rest.substr(0, end);
  return std::string(trim_white_space(strip_tags(rest)));
}

GradeClass classify_grade(std::string_view grade) {
  const std::string_view text = trim_white_space(grade);
  // An empty verdict means no grade was found in the block, and that counts as Weak.
  if (text.empty()) return GradeClass::Weak;
  // The weak terms are tested first, so a verdict that holds one of them alongside a sound or good
  // term is still Weak.
  for (const std::string_view term : WEAK_GRADE_TERMS) {
    if (contains(text, term)) return GradeClass::Weak;
  }
  // The compound terms must be tested before the single words, since each compound also contains
  // the single words that follow.
  if (contains(text, "حسن صحيح")) return GradeClass::HasanSahih;
  if (contains(text, "صحيح حسن")) return GradeClass::HasanSahih;
  if (contains(text, "صحيح لغيره")) return GradeClass::SahihLiGhayrihi;
  if (contains(text, "حسن لغيره")) return GradeClass::HasanLiGhayrihi;
  if (contains(text, "صحيح")) return GradeClass::Sahih;
  if (contains(text, "حسن")) return GradeClass::Hasan;
  return GradeClass::Weak;
}

bool is_accepted_grade(const ParsedHadith& hadith) {
  // Only the enumerators 0 to 4 are accepted; Weak is 8.
  return static_cast<std::uint8_t>(hadith.grade_class) < 5;
}

std::optional<ParsedHadith> parse_hadith_block(std::string_view piece) {
  const std::size_t marker = piece.find(kHadithClass);
  if (marker == std::string_view::npos) return std::nullopt;
  const std::size_t tag_end = piece.find('>', marker);
  if (tag_end == std::string_view::npos) return std::nullopt;
  // The text is what lies between the hadith div's opening tag and the first "</div>" after it.
  const std::size_t close = piece.find(kDivEnd, tag_end + 1);
  if (close == std::string_view::npos) return std::nullopt;

  const std::string stripped = strip_tags(piece.substr(tag_end + 1, close - tag_end - 1));
  const std::string_view text = cut_trailing_marks(cut_leading_number(trim_white_space(stripped)));
  // A block whose text is empty after cutting yields no result, and collect_hadith_blocks drops
  // it.
  if (text.empty()) return std::nullopt;

  ParsedHadith hadith;
  hadith.text = std::string(text);
  // The verdict and the labels are searched over the whole piece, not only inside the div.
  hadith.grade = extract_grade(piece);
  hadith.grade_class = classify_grade(hadith.grade);
  hadith.narrator = extract_labelled_value(piece, kNarratorLabel);
  hadith.muhaddith = extract_labelled_value(piece, kMuhaddithLabel);
  hadith.source = extract_labelled_value(piece, kSourceLabel);
  hadith.page = extract_labelled_value(piece, kPageLabel);
  return hadith;
}

std::optional<std::string_view> next_hadith_block(HadithBlockCursor& cursor) {
  while (!cursor.done) {
    std::string_view piece;
    const std::size_t sep = cursor.rest.find(kBlockSeparator);
    if (sep == std::string_view::npos) {
      piece = cursor.rest;
      // The last piece is the remainder. done makes the next call return nothing, and an empty
      // fragment yields one empty piece that has no marker.
      cursor.rest = {};
      cursor.done = true;
    } else {
      piece = cursor.rest.substr(0, sep);
      cursor.rest.remove_prefix(sep + kBlockSeparator.size());
    }
    // Pieces without the marker, such as a header before the first separator, are skipped and the
    // loop moves on.
    if (contains(piece, kBlockMarker)) return piece;
  }
  return std::nullopt;
}

std::vector<ParsedHadith> collect_hadith_blocks(std::string_view fragment) {
  std::vector<ParsedHadith> results;
  HadithBlockCursor cursor{fragment};
  while (const auto piece = next_hadith_block(cursor)) {
    if (auto hadith = parse_hadith_block(*piece)) results.push_back(std::move(*hadith));
  }
  return results;
}

std::expected<std::vector<ParsedHadith>, std::string> parse_dorar_response(std::string_view reply) {
  auto parsed = read_json(reply);
  // Only a JSON parse failure is an error. A reply without results is an empty list.
  if (!parsed) return std::unexpected(parsed.error());
  const nlohmann::json& document = *parsed;
  // A missing member, or one of another kind, reads as null: no results.
  const nlohmann::json* result = nullptr;
  if (document.is_object()) {
    const auto ahadith = document.find("ahadith");
    if (ahadith != document.end() && ahadith->is_object()) {
      const auto found = ahadith->find("result");
      if (found != ahadith->end()) result = &*found;
    }
  }
  // A result member that is null, a number or a container reads as no results.
  if (result == nullptr || !result->is_string()) return std::vector<ParsedHadith>{};
  // The pieces and records are taken from this reference into the document, which lives until this
  // return. The records hold their own strings.
  return collect_hadith_blocks(result->get_ref<const std::string&>());
}

}  // namespace lumara::dorar
