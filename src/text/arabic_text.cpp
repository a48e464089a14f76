#include "text/arabic_text.h"

#include "text/utf8.h"

namespace lumara {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_dropped_mark(char32_t c) {
  return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0640 ||
         c == 0x0670 || (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E8) ||
         (c >= 0x06EA && c <= 0x06ED);
}

char32_t fold_quran_letter(char32_t c) {
  switch (c) {
    case 0x0622:  // alef with madda
    case 0x0623:  // alef with hamza above
    case 0x0625:  // alef with hamza below
    case 0x0671:  // alef wasla
      return 0x0627;
    case 0x0624:  // waw with hamza
      return 0x0648;
    case 0x0626:  // yeh with hamza
    case 0x0649:  // alef maksura
      return 0x064A;
    default:
      return c;
  }
}

// The hadith search folds teh marbuta to heh as well.
char32_t fold_letter(char32_t c) {
  return c == 0x0629 ? char32_t{0x0647} : fold_quran_letter(c);
}

bool is_arabic_letter(int c) {
  return c >= 0x0621 && c <= 0x064A;
}

// Every letter of the range U+0621..U+064A takes two bytes in UTF-8.
constexpr std::size_t kArabicLetterBytes = 2;
constexpr std::string_view kArticle = "\u0627\u0644";
constexpr std::string_view kHamza = "\u0621";

// Decodes `text`, leaves out the marks that every form drops and hands each other code point to
// `put`, which appends its form; a byte that is no UTF-8 becomes U+FFFD.
template <typename Put>
std::string map_unmarked_letters(std::string_view text, Put put) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const int c = decode_utf8(text, pos);
    if (c < 0) {
      append_utf8(out, kReplacement);
      continue;
    }
    const auto code_point = static_cast<char32_t>(c);
    if (is_dropped_mark(code_point)) continue;
    put(out, code_point);
  }
  return out;
}

}  // namespace

std::string normalize_arabic(std::string_view text) {
  return map_unmarked_letters(
      text, [](std::string& out, char32_t c) { append_utf8(out, fold_letter(c)); });
}

std::string strip_arabic_marks(std::string_view text) {
  return map_unmarked_letters(text, [](std::string& out, char32_t c) {
    append_utf8(out, c == 0x0671 ? char32_t{0x0627} : c);
  });
}

std::string normalize_quran_arabic(std::string_view text) {
  return map_unmarked_letters(text, [](std::string& out, char32_t c) {
    const char32_t folded = fold_quran_letter(c);
    // Marks between the hamza and the alef are already gone, so the pair is adjacent here.
    if (folded == 0x0627 && out.ends_with(kHamza)) out.resize(out.size() - kHamza.size());
    append_utf8(out, folded);
  });
}

std::optional<std::string_view> next_arabic_term(ArabicTermCursor& cursor) {
  std::string_view text = cursor.rest;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Skip separators.
    std::size_t start = pos;
    int c = decode_utf8(text, pos);
    if (!is_arabic_letter(c)) continue;
    std::size_t end = pos;
    std::size_t letters = 1;
    while (pos < text.size()) {
      std::size_t next = pos;
      c = decode_utf8(text, next);
      if (!is_arabic_letter(c)) break;
      pos = next;
      end = pos;
      ++letters;
    }
    cursor.rest = text.substr(end);
    std::string_view piece = text.substr(start, end - start);
    if (letters >= 4 && piece.starts_with(kArticle)) piece.remove_prefix(kArticle.size());
    return piece;
  }
  cursor.rest = {};
  return std::nullopt;
}

std::string build_hadith_match(std::string_view query) {
  const std::string normalized = normalize_arabic(query);
  ArabicTermCursor cursor{normalized};
  std::string match;
  std::size_t kept = 0;
  while (kept < kMaxSearchTerms) {
    const auto piece = next_arabic_term(cursor);
    if (!piece) break;
    if (piece->size() < 2 * kArabicLetterBytes) continue;
    if (kept > 0) match += " OR ";
    match += *piece;
    match += '*';
    ++kept;
  }
  return match;
}

}  // namespace lumara
