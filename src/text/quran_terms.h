#pragma once
// Search terms of the Quran search: the query split into Unicode words, each quoted as an FTS5
// phrase. Quoting every word keeps the user's text from acting as FTS5 syntax.

#include <optional>
#include <string>
#include <string_view>

namespace lumara {

// A word character has the Unicode property Alphabetic or a general category of Number
// (Nd, Nl, No). Everything else, the underscore and ASCII punctuation included, separates.
bool is_quran_word_char(char32_t code_point);

// Position in a query from which `next_quran_term` takes the next word.
struct QuranTermCursor {
  std::string_view rest;
};

// The next word of 2 or more code points, wrapped in double quotes; nothing once the query is
// used up. Shorter words are skipped. The text is kept as typed (no folding).
std::optional<std::string> next_quran_term(QuranTermCursor& cursor);

// The full-text match expression of a Quran search: the query without its Arabic marks (as
// `strip_arabic_marks` gives it), then its first 8 terms joined by " OR ", each followed by its
// `normalize_quran_arabic` form when that differs (and keeps 2 or more letters). Empty when the
// query has no term.
std::string build_quran_match(std::string_view query);

}  // namespace lumara
