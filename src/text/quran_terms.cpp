#include "text/quran_terms.h"

#include <unicode/uchar.h>

#include "text/arabic_text.h"
#include "text/utf8.h"

namespace lumara {
namespace {

bool is_word(int c) {
  return c >= 0 && is_quran_word_char(static_cast<char32_t>(c));
}

}  // namespace

bool is_quran_word_char(char32_t code_point) {
  const auto c = static_cast<UChar32>(code_point);
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
         category == U_OTHER_NUMBER;
}

std::optional<std::string> next_quran_term(QuranTermCursor& cursor) {
  std::string_view text = cursor.rest;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (!is_word(decode_utf8(text, pos))) continue;
    std::size_t end = pos;
    std::size_t length = 1;
    while (pos < text.size()) {
      std::size_t next = pos;
      if (!is_word(decode_utf8(text, next))) break;
      pos = end = next;
      ++length;
    }
    if (length < 2) continue;
    cursor.rest = text.substr(end);
    std::string term;
    term.reserve(end - start + 2);
    term += '"';
    term += text.substr(start, end - start);
    term += '"';
    return term;
  }
  cursor.rest = {};
  return std::nullopt;
}

std::string build_quran_match(std::string_view query) {
  // The index holds the Arabic without its marks, and the full-text tokeniser would split a
  // vowelled word at every mark: a word copied from a mushaf must be matched as its letters.
  // Text without Arabic marks passes through unchanged.
  const std::string letters = strip_arabic_marks(query);
  QuranTermCursor cursor{letters};
  std::string match;
  for (std::size_t kept = 0; kept < kMaxSearchTerms; ++kept) {
    auto term = next_quran_term(cursor);
    if (!term) break;
    if (kept > 0) match += " OR ";
    match += *term;
    // The Arabic index columns hold the verses in the folded spelling, so a word typed in any
    // common spelling is looked up folded as well. The word as typed stays: the Urdu and
    // English columns are not folded, and Urdu writes آ and ئ as letters of their own.
    const std::string_view word = std::string_view(*term).substr(1, term->size() - 2);
    const std::string folded = normalize_quran_arabic(word);
    if (folded != word && count_code_points(folded) >= 2) {
      match += " OR \"";
      match += folded;
      match += '"';
    }
  }
  return match;
}

}  // namespace lumara
