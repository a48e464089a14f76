#pragma once
// Readers of the hadith sources and the rules that decide which hadith the host may surface:
// the du'a hadith of Debian's `monajat-data`, and a larger corpus given as JSON Lines.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumara::builder {

struct HadithGrade {
  std::string grader;
  std::string grade;
};

struct HadithRecord {
  std::string collection;              // collection id, e.g. "bukhari"
  std::string number_text;             // the number as the source writes it ("8a", "272, 273")
  std::optional<std::int64_t> number;  // its leading integer; none for e.g. "Introduction 3"
  std::string text_ar;
  std::optional<std::string> text_en;
  std::vector<HadithGrade> grades;
};

struct CollectionInfo {
  std::string id;
  std::string name_en;
  // Collections whose every hadith is sahih by the compiler's own condition; the compiler is
  // their grader. The other collections are judged hadith by hadith through their grades.
  bool sahih_as_whole = false;
  std::string compiler;
};

// English name and kind of a collection id; unknown ids are graded hadith by hadith and named
// by their id.
CollectionInfo collection_info(std::string_view id);

// True for a grade that calls the hadith itself sahih ("Sahih", "Sahih Lighairihi", "Sahih -
// Agreed Upon", "Sahih Muslim (1480)", "صحيح"). A grade of the chain only ("Sahih Isnaad"), of
// a saying of a Companion or later ("Sahih Maqtu", "Sahih Muquf"), "Hasan Sahih", and any
// grade that also names a weakness do not count.
bool is_sahih_grade(std::string_view grade);

// Whether the host may surface the hadith, labelled "Sahih": it needs an integer number and
// either a collection that is sahih as a whole or at least one grade with every grade sahih.
bool is_surfaceable(const HadithRecord& record);

// The leading decimal integer of a number text ("8a" -> 8, " 1205 b" -> 1205, "-3" -> -3).
std::optional<std::int64_t> leading_number(std::string_view text);

// One line of a JSON Lines corpus: {collection, number (integer or text), text_ar, text_en
// (text or null), grades: [{grader, grade}]}.
std::expected<HadithRecord, std::string> parse_hadith_line(std::string_view line);

// Every non-blank line of a JSON Lines file's content.
std::expected<std::vector<HadithRecord>, std::string> parse_hadith_lines(std::string_view content,
                                                                         std::string_view name);

// The Bukhari and Muslim hadith of monajat-data's `data.db`, renumbered to the common
// numbering (monajat cites another numbering scheme).
std::expected<std::vector<HadithRecord>, std::string> read_monajat(const std::string& path);

}  // namespace lumara::builder
