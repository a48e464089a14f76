#pragma once
// Arabic normalisation and word splitting for the hadith search. The resource builder indexes
// hadith text through these same functions, so a query term and an indexed word agree.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumara {

// At most this many terms go into one full-text query; later words are ignored.
inline constexpr std::size_t kMaxSearchTerms = 8;

// Drops vowel marks, tatweel and Quranic signs, and folds the letter variants (hamza forms of
// alef, waw and yeh, alef wasla, alef maksura, teh marbuta) to their base letters. Ill-formed
// UTF-8 comes out as U+FFFD, so the result is always valid UTF-8.
std::string normalize_arabic(std::string_view text);

// Removes only the marks that `normalize_arabic` drops and writes alef wasla as alef, keeping
// every other letter as spelled. The Quran search takes a query's words from it as typed.
std::string strip_arabic_marks(std::string_view text);

// The Quran search's spelling fold, run on the indexed verse texts and on every query term so
// that both sides agree: the marks `strip_arabic_marks` drops go (the superscript alef too), the
// alef forms آ أ إ ٱ become ا, the hamza carriers ؤ and ئ become و and ي, alef maksura becomes
// ي, and a hamza written before an alef (the Uthmani spelling of آ, as in ءامنوا) goes with it.
// A hamza elsewhere stays, as dropping it would make ماء the word ما. Teh marbuta stays too.
// Ill-formed UTF-8 comes out as U+FFFD.
std::string normalize_quran_arabic(std::string_view text);

// Position in a normalised text from which `next_arabic_term` takes the next piece.
struct ArabicTermCursor {
  std::string_view rest;
};

// The next run of Arabic letters (U+0621..U+064A) of a normalised text, without the definite
// article when the run has 4 or more letters; nothing once the text is used up. Empty runs are
// skipped. The view points into the text the cursor was made from.
std::optional<std::string_view> next_arabic_term(ArabicTermCursor& cursor);

// The full-text match expression of a hadith search: the first 8 Arabic pieces of 2 or more
// letters, each as a prefix query ("piece*"), joined by " OR ". Empty when there is none.
std::string build_hadith_match(std::string_view query);

}  // namespace lumara
