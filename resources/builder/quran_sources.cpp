/*
 * Parses the three Quran sources into per-verse data aligned by index. read_validator_verses
 * builds the verse list and checks order, ids and text. Each translation reader walks its own
 * source and compares every entry with the verse at the same index of that list, so the list must
 * be read first and passed in. The JSON readers parse without exceptions. The TeX reader scans
 * lines, using parse_roman for the running numeral and tex_to_plain for each body. Failures come
 * back as messages naming the source and position.
 */
#include "quran_sources.h"

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "concat.h"

namespace lumara::builder {
namespace {

using nlohmann::json;

// With exceptions off, invalid input yields a discarded value, which becomes an error naming
// `what`.
std::expected<json, std::string> parse_json(std::string_view text, std::string_view what) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::unexpected(concat(what, ": not valid JSON"));
  return value;
}

// contains is checked before operator[] because the const operator[] of nlohmann::json must not be
// given a missing key.
bool is_int(const json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_number_integer();
}

bool is_string(const json& object, const char* key) {
  return object.is_object() && object.contains(key) && object[key].is_string();
}

// Trims spaces, tabs and line breaks at both ends. Empty or all-whitespace input gives an empty
// string, which every caller rejects.
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::expected<std::vector<QuranVerse>, std::string> read_validator_verses(std::string_view text) {
  auto parsed = parse_json(text, "quran-verses.json");
  if (!parsed) return std::unexpected(parsed.error());
  const json& root = *parsed;
  if (!root.is_array() || root.size() != kQuranVerseCount) {
    return std::unexpected(concat("quran-verses.json: expected ", kQuranVerseCount, " verses"));
  }
  std::vector<QuranVerse> verses;
  verses.reserve(kQuranVerseCount);
  // Holds the last accepted position. Starting at 1:0 means the first entry can only pass as 1:1.
  int surah = 1;
  int ayah = 0;
  for (std::size_t i = 0; i < root.size(); ++i) {
    const json& item = root[i];
    if (!is_int(item, "id") || !is_int(item, "surah") || !is_int(item, "ayah") ||
        !is_string(item, "text") || !is_string(item, "textSimple")) {
      return std::unexpected(concat("quran-verses.json: entry ", i + 1, " is malformed"));
    }
    const int s = item["surah"].get<int>();
    const int a = item["ayah"].get<int>();
    // Verses must run 1:1, 1:2 ... with each surah starting again at 1.
    if (s == surah + 1 && a == 1 && ayah > 0) {
      surah = s;
    } else if (!(s == surah && a == ayah + 1)) {
      return std::unexpected(
          concat("quran-verses.json: entry ", i + 1, " is ", s, ":", a, " out of order"));
    }
    ayah = a;
    // The id must equal the entry's 1-based position in the array.
    if (item["id"].get<std::size_t>() != i + 1) {
      return std::unexpected(
          concat("quran-verses.json: entry ", i + 1, " has id ", item["id"].get<long long>()));
    }
    QuranVerse verse{s, a, trim(item["text"].get<std::string>()),
                     trim(item["textSimple"].get<std::string>())};
    if (verse.text_uthmani.empty() || verse.text_simple.empty()) {
      return std::unexpected(concat("quran-verses.json: ", s, ":", a, " has no text"));
    }
    verses.push_back(std::move(verse));
  }
  // Surahs advance one at a time, so ending in the last surah with the exact verse count means
  // every surah was present.
  if (surah != kQuranSurahCount) {
    return std::unexpected(concat("quran-verses.json: ends in surah ", surah));
  }
  return verses;
}

std::expected<std::vector<std::string>, std::string> read_quran_json_translation(
    std::string_view text, const std::vector<QuranVerse>& verses) {
  auto parsed = parse_json(text, "quran-json translation");
  if (!parsed) return std::unexpected(parsed.error());
  const json& root = *parsed;
  // The surah count comes from the last verse, so `verses` must be the ordered list from
  // read_validator_verses. An empty list expects an empty array.
  const std::size_t surahs = verses.empty() ? 0 : static_cast<std::size_t>(verses.back().surah);
  if (!root.is_array() || root.size() != surahs) {
    return std::unexpected(concat("quran-json translation: expected ", surahs, " surahs"));
  }
  std::vector<std::string> out;
  out.reserve(verses.size());
  for (std::size_t s = 0; s < root.size(); ++s) {
    const json& chapter = root[s];
    if (!is_int(chapter, "id") || chapter["id"].get<std::size_t>() != s + 1 ||
        !chapter.contains("verses") || !chapter["verses"].is_array()) {
      return std::unexpected(concat("quran-json translation: surah ", s + 1, " is malformed"));
    }
    const json& list = chapter["verses"];
    for (std::size_t a = 0; a < list.size(); ++a) {
      const json& item = list[a];
      // `index` is the number of translations accepted so far, which is the position in `verses`
      // this entry must match. The bounds test comes before verses[index], so an overlong source
      // fails instead of reading past the end.
      const std::size_t index = out.size();
      if (!is_int(item, "id") || item["id"].get<std::size_t>() != a + 1 ||
          !is_string(item, "translation") || index >= verses.size() ||
          verses[index].surah != static_cast<int>(s + 1) ||
          verses[index].ayah != static_cast<int>(a + 1)) {
        return std::unexpected(
            concat("quran-json translation: verse ", s + 1, ":", a + 1, " does not line up"));
      }
      std::string translation = trim(item["translation"].get<std::string>());
      if (translation.empty()) {
        return std::unexpected(concat("quran-json translation: ", s + 1, ":", a + 1, " is empty"));
      }
      out.push_back(std::move(translation));
    }
  }
  // This catches a surah with too few verses, which the per-entry test cannot, since it only looks
  // at entries that exist.
  if (out.size() != verses.size()) {
    return std::unexpected(
        concat("quran-json translation: ", out.size(), " verses, expected ", verses.size()));
  }
  return out;
}

int parse_roman(std::string_view numeral) {
  // 0 is the failure value, and it never equals a verse index, since those start at 1.
  if (numeral.empty()) return 0;
  auto value_of = [](char c) {
    switch (c) {
      case 'i':
        return 1;
      case 'v':
        return 5;
      case 'x':
        return 10;
      case 'l':
        return 50;
      case 'c':
        return 100;
      case 'd':
        return 500;
      case 'm':
        return 1000;
      default:
        return 0;
    }
  };
  int total = 0;
  for (std::size_t i = 0; i < numeral.size(); ++i) {
    const int value = value_of(numeral[i]);
    if (value == 0) return 0;
    // Subtractive notation: a symbol smaller than the next one counts negative. Example: "xiv"
    // adds 10, then -1 (1 < 5), then 5, for a total of 14.
    const int next = i + 1 < numeral.size() ? value_of(numeral[i + 1]) : 0;
    total += value < next ? -value : value;
  }
  return total;
}

std::expected<std::string, std::string> tex_to_plain(std::string_view body) {
  constexpr std::string_view kBasmala = "\\basmalahen";
  // Only a leading basmala macro is removed. One anywhere else hits the backslash branch and is an
  // error.
  if (body.starts_with(kBasmala)) body.remove_prefix(kBasmala.size());
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    const char next = i + 1 < body.size() ? body[i + 1] : '\0';
    // Doubled backticks or apostrophes become one straight double quote. A single apostrophe is
    // kept, but a single backtick is an error.
    if ((c == '`' && next == '`') || (c == '\'' && next == '\'')) {
      out += '"';
      ++i;
    } else if (c == '-' && next == '-') {
      out += "\u2013";  // TeX's en dash
      ++i;
      if (i + 1 < body.size() && body[i + 1] == '-') ++i;  // "---" is a dash too
    } else if (c == '\\' || c == '{' || c == '}' || c == '`' || c == '~' || c == '$' || c == '%' ||
               c == '&' || c == '#' || c == '^' || c == '_') {
      return std::unexpected(concat("unexpected TeX markup '", c, "' in: ", body));
    } else {
      out += c;
    }
  }
  return trim(out);
}

std::expected<std::vector<std::string>, std::string> read_tex_translation(
    std::string_view tex, const std::vector<QuranVerse>& verses) {
  constexpr std::string_view kHead = "\\qt@newcmd\\qurantrans@en@";
  constexpr std::string_view kNumberOpen = "\\qt@no{(";
  constexpr std::string_view kNumberClose = ")}}";
  std::vector<std::string> out;
  out.reserve(verses.size());
  std::size_t line_no = 0;
  // `start = end + 1` steps past the newline, and past the end of the text for the last line,
  // which ends the loop.
  for (std::size_t start = 0; start < tex.size();) {
    std::size_t end = tex.find('\n', start);
    if (end == std::string_view::npos) end = tex.size();
    std::string_view line = tex.substr(start, end - start);
    start = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank and comment lines are skipped but still counted, so error line numbers match the file.
    if (line.empty() || line.starts_with("%")) continue;
    const auto fail = [&](std::string_view why) {
      return std::unexpected(concat("translation.def line ", line_no, ": ", why));
    };
    if (!line.starts_with(kHead)) return fail("not a verse macro");
    line.remove_prefix(kHead.size());
    const std::size_t brace = line.find('{');
    if (brace == std::string_view::npos) return fail("no verse body");
    // The numeral counts over the whole Quran, so it must equal the number of verses read plus
    // one. For example, after seven verses the next macro must carry "viii".
    const int index = parse_roman(line.substr(0, brace));
    if (index != static_cast<int>(out.size()) + 1) return fail("verse numeral out of sequence");
    if (out.size() >= verses.size()) return fail("more verses than the Quran has");
    std::string_view body = line.substr(brace + 1);
    if (!body.ends_with(kNumberClose)) return fail("verse does not end with its number");
    body.remove_suffix(kNumberClose.size());
    // rfind takes the last number marker. from_chars must consume all the digits, so an empty
    // number or one followed by other characters fails.
    const std::size_t number_at = body.rfind(kNumberOpen);
    if (number_at == std::string_view::npos) return fail("verse number missing");
    const std::string_view digits = body.substr(number_at + kNumberOpen.size());
    int ayah = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ayah);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return fail("bad verse number");
    // The macro's own number must equal the ayah of the verse at this position, which catches a
    // file whose running numerals line up but whose verses do not.
    const QuranVerse& verse = verses[out.size()];
    if (ayah != verse.ayah) {
      return fail(
          concat("verse number ", ayah, " where ", verse.surah, ":", verse.ayah, " was expected"));
    }
    auto plain = tex_to_plain(body.substr(0, number_at));
    if (!plain) return fail(plain.error());
    if (plain->empty()) return fail("empty verse");
    out.push_back(std::move(*plain));
  }
  // Too few macros can only be detected here, once the whole file has been read.
  if (out.size() != verses.size()) {
    return std::unexpected(
        concat("translation.def: ", out.size(), " verses, expected ", verses.size()));
  }
  return out;
}

}  // namespace lumara::builder
