#pragma once
// Readers of the Quran sources: the verse list of npm `quran-validator` (Uthmani and unvowelled
// text), the translations of npm `quran-json`, and the English translation file of Debian's
// `texlive-lang-arabic`. Each reader checks its source against the verse list, verse by verse,
// so that a translation can never land on the wrong verse.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lumara::builder {

inline constexpr std::size_t kQuranVerseCount = 6236;
inline constexpr int kQuranSurahCount = 114;

struct QuranVerse {
  int surah = 0;
  int ayah = 0;
  std::string text_uthmani;
  std::string text_simple;  // the source's unvowelled spelling
};

// `data/quran-verses.json` of quran-validator: 6236 verses in order.
std::expected<std::vector<QuranVerse>, std::string> read_validator_verses(std::string_view json);

// A `dist/quran_XX.json` file of quran-json: one translation per verse, index-aligned with
// `verses`.
std::expected<std::vector<std::string>, std::string> read_quran_json_translation(
    std::string_view json, const std::vector<QuranVerse>& verses);

// `qurantext-en.translation.def` of the TeX package `quran`: one macro per verse, numbered by
// Roman numerals over the whole Quran, each ending with the verse number.
std::expected<std::vector<std::string>, std::string> read_tex_translation(
    std::string_view tex, const std::vector<QuranVerse>& verses);

// Value of a lower-case Roman numeral (any number of leading "m"), or 0 when it is not one.
int parse_roman(std::string_view numeral);

// Plain text of one TeX verse body: the surah-opening basmala macro removed, TeX quotes and
// dashes turned into characters. Any other markup is an error.
std::expected<std::string, std::string> tex_to_plain(std::string_view body);

}  // namespace lumara::builder
