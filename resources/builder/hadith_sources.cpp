/*
 * Reads hadith into HadithRecord values from two kinds of source and holds the rule for which of
 * them may be surfaced. The JSON Lines reader parses each non-blank line without exceptions and
 * reports the first bad one by name and line number; the monajat reader queries a SQLite table,
 * maps its numbering through a fixed table and refuses any row that table lacks. collection_info,
 * is_sahih_grade and is_surfaceable make up the grading rule that the database writer also
 * applies. The text helpers work byte by byte on ASCII whitespace and case only.
 */
#include "hadith_sources.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "concat.h"
#include "sqlite_writer.h"

namespace lumara::builder {
namespace {

using nlohmann::json;

// Each byte passes through unsigned char, since std::tolower is undefined for negative char values
// such as UTF-8 continuation bytes.
std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Runs of spaces, tabs, CR and LF become one blank; leading runs vanish because pending_space is
// set only once out has text, trailing runs because a blank is written only before a following
// character: "  a\n b  " gives "a b".
std::string collapse_whitespace(std::string_view text) {
  std::string out;
  bool pending_space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out += ' ';
    pending_space = false;
    out += c;
  }
  return out;
}

// An empty or all-whitespace text gives "".
std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// monajat-data cites the hadith by the numbering of the al-islam.com library. The same hadith
// in the numbering that readers and the online dataset use (Bukhari: Fath al-Bari; Muslim:
// Abdul-Baqi), found by matching each text against the full collections.
struct Renumbering {
  // The source's collection letter, "B" or "M", compared exactly.
  std::string_view ref;
  // The number as the source's id column holds it.
  std::string_view source_number;
  // The replacement number text, which may carry a letter suffix such as "2716a".
  std::string_view number;
};
// read_monajat requires every source row to match one entry here on both ref and source_number,
// and the row count to equal the entry count.
constexpr std::array kMonajatNumbers = {
    Renumbering{"B", "789", "832"},   Renumbering{"B", "790", "834"},
    Renumbering{"B", "1053", "1120"}, Renumbering{"B", "5831", "6306"},
    Renumbering{"B", "5855", "6330"}, Renumbering{"B", "5869", "6345"},
    Renumbering{"B", "5880", "6357"}, Renumbering{"B", "5883", "6360"},
    Renumbering{"B", "5886", "6363"}, Renumbering{"B", "5888", "6370"},
    Renumbering{"B", "5890", "6367"}, Renumbering{"B", "5891", "6368"},
    Renumbering{"B", "5910", "6389"}, Renumbering{"B", "5924", "6403"},
    Renumbering{"B", "5926", "6405"}, Renumbering{"B", "5927", "6406"},
    Renumbering{"B", "5930", "6409"}, Renumbering{"M", "4891", "2716a"},
    Renumbering{"M", "4894", "2717"}, Renumbering{"M", "4896", "2719a"},
    Renumbering{"M", "4897", "2720"}, Renumbering{"M", "4898", "2721a"},
    Renumbering{"M", "4899", "2722"}, Renumbering{"M", "4911", "2726a"},
};

}  // namespace

// Only bukhari and muslim are sahih as a whole with a named compiler; any other id, known or not,
// has an empty compiler, so its grader text comes from grades alone.
CollectionInfo collection_info(std::string_view id) {
  if (id == "bukhari") return {"bukhari", "Sahih al-Bukhari", true, "Al-Bukhari"};
  if (id == "muslim") return {"muslim", "Sahih Muslim", true, "Muslim"};
  if (id == "abudawud") return {"abudawud", "Sunan Abi Dawud", false, ""};
  if (id == "tirmidhi") return {"tirmidhi", "Jami` at-Tirmidhi", false, ""};
  if (id == "nasai") return {"nasai", "Sunan an-Nasa'i", false, ""};
  if (id == "ibnmajah") return {"ibnmajah", "Sunan Ibn Majah", false, ""};
  return {std::string(id), std::string(id), false, ""};
}

bool is_sahih_grade(std::string_view grade) {
  const std::string text = trim(grade);
  // The Arabic word is accepted only as the whole trimmed grade.
  if (text == "صحيح") return true;
  const std::string lower = to_lower_ascii(text);
  // Lower-casing touches ASCII only; the grade must start with "sahih", so "Hasan Sahih" fails
  // here before the word list.
  if (!lower.starts_with("sahih")) return false;
  // Words that make the grade about something other than the hadith being sahih.
  constexpr std::array kDisqualifying = {
      "isnad", "isnaad", "sanad", "chain",      "maqtu", "mauquf", "mawquf",
      "muquf", "daif",   "da'if", "da\u2019if", "dhaif", "munkar", "shadh",
      "mawdu", "maudu",  "batil", "matruk",     "hasan",
  };
  // Any substring match disqualifies: "Sahih Isnaad" contains "isnaad" and is refused, while
  // "Sahih Muslim (1480)" contains none and passes.
  return std::ranges::none_of(kDisqualifying,
                              [&](const char* word) { return lower.contains(word); });
}

bool is_surfaceable(const HadithRecord& record) {
  // Without a leading integer a record is never surfaced, even in a sahih-as-whole collection.
  if (!record.number) return false;
  if (collection_info(record.collection).sahih_as_whole) return true;
  // An empty grade list is refused, and one non-sahih grade refuses the whole record.
  return !record.grades.empty() && std::ranges::all_of(record.grades, [](const HadithGrade& g) {
    return is_sahih_grade(g.grade);
  });
}

std::optional<std::int64_t> leading_number(std::string_view text) {
  // Only leading spaces are skipped, not tabs.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  std::int64_t value = 0;
  // from_chars accepts a leading minus but no plus and stops at the first non-digit, so "8a" gives
  // 8; no digits, or a value beyond int64, gives nullopt.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::expected<HadithRecord, std::string> parse_hadith_line(std::string_view line) {
  // With exceptions off, malformed input yields a discarded value rather than a throw; a line
  // holding a JSON array or scalar is refused as well.
  const json item = json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (item.is_discarded() || !item.is_object()) return std::unexpected(std::string("not JSON"));
  HadithRecord record;
  if (!item.contains("collection") || !item["collection"].is_string() ||
      item["collection"].get<std::string>().empty()) {
    return std::unexpected(std::string("no collection"));
  }
  record.collection = item["collection"].get<std::string>();
  if (!item.contains("number")) return std::unexpected(std::string("no number"));
  const json& number = item["number"];
  // A fractional number such as 8.0 falls to the last branch and is refused.
  if (number.is_number_integer()) {
    record.number = number.get<std::int64_t>();
    record.number_text = std::to_string(*record.number);
  } else if (number.is_string()) {
    record.number_text = trim(number.get<std::string>());
    // A text number may have no leading integer ("Introduction 3"), leaving number empty and the
    // record unsurfaceable.
    record.number = leading_number(record.number_text);
  } else {
    return std::unexpected(std::string("number is neither an integer nor text"));
  }
  if (!item.contains("text_ar") || !item["text_ar"].is_string()) {
    return std::unexpected(std::string("no text_ar"));
  }
  // text_ar must be non-empty after trimming; text_en is kept untrimmed, and an absent or null
  // text_en both leave it unset.
  record.text_ar = trim(item["text_ar"].get<std::string>());
  if (record.text_ar.empty()) return std::unexpected(std::string("empty text_ar"));
  if (item.contains("text_en") && item["text_en"].is_string()) {
    record.text_en = item["text_en"].get<std::string>();
  } else if (item.contains("text_en") && !item["text_en"].is_null()) {
    return std::unexpected(std::string("text_en is neither text nor null"));
  }
  // Absent grades give an empty list; one malformed grade entry fails the whole line.
  if (item.contains("grades")) {
    if (!item["grades"].is_array()) return std::unexpected(std::string("grades is not a list"));
    for (const json& g : item["grades"]) {
      if (!g.is_object() || !g.contains("grader") || !g["grader"].is_string() ||
          !g.contains("grade") || !g["grade"].is_string()) {
        return std::unexpected(std::string("a grade lacks grader or grade"));
      }
      record.grades.push_back({g["grader"].get<std::string>(), g["grade"].get<std::string>()});
    }
  }
  return record;
}

std::expected<std::vector<HadithRecord>, std::string> parse_hadith_lines(std::string_view content,
                                                                         std::string_view name) {
  std::vector<HadithRecord> records;
  std::size_t line_no = 0;
  // Lines split on LF only; a trailing CR stays in the line and the JSON parser reads it as
  // whitespace. A final line without LF is still read, and a trailing LF adds no empty line.
  for (std::size_t start = 0; start < content.size();) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    const std::string_view line = content.substr(start, end - start);
    start = end + 1;
    ++line_no;
    // Blank lines are skipped but still counted, so errors name the file's real line, e.g.
    // "a.jsonl:3: no number".
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    auto record = parse_hadith_line(line);
    // The first bad line stops the read; no partial list is returned.
    if (!record) return std::unexpected(concat(name, ":", line_no, ": ", record.error()));
    records.push_back(std::move(*record));
  }
  return records;
}

std::expected<std::vector<HadithRecord>, std::string> read_monajat(const std::string& path) {
  auto db = WriterDb::open_read_only(path);
  if (!db) return std::unexpected(concat(path, ": ", db.error()));
  // The left join keeps Arabic rows without an English row, giving NULL in column 3; the cast
  // orders ids numerically, so 1053 follows 790.
  auto stmt = db->prepare(
      "SELECT a.ref, a.id, a.text, e.text FROM monajat a "
      "LEFT JOIN monajat e ON e.lang = 'en' AND e.ref = a.ref AND e.id = a.id "
      "WHERE a.lang = 'ar' AND a.ref IN ('B', 'M') ORDER BY a.ref, CAST(a.id AS INTEGER)");
  if (!stmt) return std::unexpected(concat(path, ": ", stmt.error()));
  std::vector<HadithRecord> records;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(concat(path, ": ", row.error()));
    if (!*row) break;
    const std::string ref = stmt->column_text(0);
    const std::string source_number = stmt->column_text(1);
    const auto found = std::ranges::find_if(kMonajatNumbers, [&](const Renumbering& r) {
      return r.ref == ref && r.source_number == source_number;
    });
    if (found == kMonajatNumbers.end()) {
      return std::unexpected(
          concat(path, ": hadith ", ref, " ", source_number, " has no known common number"));
    }
    HadithRecord record;
    // Only B and M rows are selected, so anything not "B" is Muslim.
    record.collection = ref == "B" ? "bukhari" : "muslim";
    record.number_text = std::string(found->number);
    // The integer comes from the mapped text: "2716a" gives 2716.
    record.number = leading_number(record.number_text);
    // The source wraps its lines at a fixed width.
    record.text_ar = collapse_whitespace(stmt->column_text(2));
    // The column type is checked, so a missing translation stays unset instead of becoming "".
    if (stmt->column_type(3) != SQLITE_NULL) {
      record.text_en = collapse_whitespace(stmt->column_text(3));
    }
    records.push_back(std::move(record));
  }
  // Fails whenever the source's row count differs from the table's size, such as when an entry has
  // no matching row.
  if (records.size() != kMonajatNumbers.size()) {
    return std::unexpected(concat(path, ": ", records.size(),
                                  " hadith of Bukhari and Muslim, expected ",
                                  kMonajatNumbers.size()));
  }
  return records;
}

}  // namespace lumara::builder
