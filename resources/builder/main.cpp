// lumara-resource-builder: builds the two read-only resource databases from their sources.
//
//   lumara-resource-builder quran --verses quran-verses.json --brenwick quran_en.json
//       --kasmandi quran_ur.json --dovrel qurantext-en.translation.def --out lumara-quran.db
//   lumara-resource-builder hadith [--monajat data.db] [--corpus file.jsonl]... --out
//       lumara-hadith.db
//
// The database is written beside the target under a temporary name and renamed into place
// only when complete, so an interrupted build never leaves a file that looks finished.

#include <cstdio>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hadith_db.h"
#include "quran_db.h"

namespace {

using namespace lumara::builder;

// command is argv[1]; single keeps one value per --key, a repeat replacing the earlier one; corpus
// gathers every --corpus in order.
struct Options {
  std::string command;
  std::map<std::string, std::string> single;
  std::vector<std::string> corpus;
};

// Arguments after the command are taken in pairs: "hadith --out x.db --corpus a.jsonl" gives
// single {out: x.db} and corpus [a.jsonl]. A key with no value, or a token not starting with "--",
// fails; unknown keys are accepted and never read.
std::expected<Options, std::string> parse_options(int argc, char** argv) {
  if (argc < 2) return std::unexpected(std::string("missing command (quran or hadith)"));
  Options options;
  options.command = argv[1];
  for (int i = 2; i < argc; i += 2) {
    const std::string key = argv[i];
    if (i + 1 >= argc) return std::unexpected("missing value after " + key);
    const std::string value = argv[i + 1];
    if (key == "--corpus") {
      options.corpus.push_back(value);
    } else if (key.starts_with("--")) {
      options.single[key.substr(2)] = value;
    } else {
      return std::unexpected("unexpected argument " + key);
    }
  }
  return options;
}

// Binary mode keeps the bytes unchanged; bad() after the copy catches a read error, and an empty
// file gives an empty string.
std::expected<std::string, std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::unexpected("cannot read " + path);
  return content.str();
}

// The key is looked up without its "--", as parse_options stores it.
std::expected<std::string, std::string> required(const Options& options, const std::string& key) {
  const auto found = options.single.find(key);
  if (found == options.single.end()) return std::unexpected("missing --" + key);
  return found->second;
}

// The writer gets "<out>.partial" beside the target, e.g. "res/lumara-hadith.db.partial"; missing
// parent directories are created first, and the rename replaces any existing target.
template <typename Write>
std::expected<void, std::string> write_atomically(const std::string& out, Write write) {
  const std::filesystem::path target(out);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  const std::string partial = out + ".partial";
  if (auto r = write(partial); !r) {
    // On failure the partial file is removed and any earlier target stays untouched.
    std::remove(partial.c_str());
    return r;
  }
  std::error_code ec;
  std::filesystem::rename(partial, target, ec);
  if (ec) return std::unexpected("cannot move " + partial + " into place: " + ec.message());
  return {};
}

// All four files are read before any parsing, so a missing option or unreadable file fails before
// work starts; the verses are parsed first because every translation reader takes them.
std::expected<void, std::string> build_quran(const Options& options) {
  auto out = required(options, "out");
  if (!out) return std::unexpected(out.error());
  std::map<std::string, std::string> files;
  for (const char* key : {"verses", "brenwick", "kasmandi", "dovrel"}) {
    auto path = required(options, key);
    if (!path) return std::unexpected(path.error());
    auto content = read_file(*path);
    if (!content) return std::unexpected(content.error());
    files[key] = std::move(*content);
  }
  QuranContent content;
  auto verses = read_validator_verses(files["verses"]);
  if (!verses) return std::unexpected(verses.error());
  content.verses = std::move(*verses);
  auto brenwick = read_quran_json_translation(files["brenwick"], content.verses);
  // Each translation error is prefixed with its option so the failing input is named.
  if (!brenwick) return std::unexpected("--brenwick: " + brenwick.error());
  auto kasmandi = read_quran_json_translation(files["kasmandi"], content.verses);
  if (!kasmandi) return std::unexpected("--kasmandi: " + kasmandi.error());
  auto dovrel = read_tex_translation(files["dovrel"], content.verses);
  if (!dovrel) return std::unexpected("--dovrel: " + dovrel.error());
  content.brenwick = std::move(*brenwick);
  content.kasmandi = std::move(*kasmandi);
  content.dovrel = std::move(*dovrel);
  if (auto r = write_atomically(
          *out, [&](const std::string& path) { return write_quran_db(path, content); });
      !r) {
    return r;
  }
  std::cout << "lumara-resource-builder: " << content.verses.size() << " verses, 3 translations -> "
            << *out << '\n';
  return {};
}

// Monajat records come first, then each corpus in command-line order; this order sets the hadith
// ids in the database.
std::expected<void, std::string> build_hadith(const Options& options) {
  auto out = required(options, "out");
  if (!out) return std::unexpected(out.error());
  std::vector<HadithRecord> records;
  if (const auto monajat = options.single.find("monajat"); monajat != options.single.end()) {
    auto read = read_monajat(monajat->second);
    if (!read) return std::unexpected(read.error());
    records = std::move(*read);
  }
  for (const std::string& path : options.corpus) {
    auto content = read_file(path);
    if (!content) return std::unexpected(content.error());
    auto parsed = parse_hadith_lines(*content, path);
    if (!parsed) return std::unexpected(parsed.error());
    records.insert(records.end(), std::make_move_iterator(parsed->begin()),
                   std::make_move_iterator(parsed->end()));
  }
  // With no source given, nothing is written.
  if (records.empty()) return std::unexpected(std::string("no hadith source given"));
  if (auto r = write_atomically(
          *out, [&](const std::string& path) { return write_hadith_db(path, records); });
      !r) {
    return r;
  }
  // The count uses the writer's own is_surfaceable rule, so it matches the rows of
  // hadith_surfaceable.
  std::size_t surfaced = 0;
  for (const HadithRecord& record : records) surfaced += is_surfaceable(record) ? 1 : 0;
  std::cout << "lumara-resource-builder: " << records.size() << " hadith, " << surfaced
            << " sahih and searchable -> " << *out << '\n';
  return {};
}

}  // namespace

// Any failure, including an option error or unknown command, prints one line to stderr and exits
// with 1; success exits with 0.
int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  std::expected<void, std::string> result;
  if (!options) {
    result = std::unexpected(options.error());
  } else if (options->command == "quran") {
    result = build_quran(*options);
  } else if (options->command == "hadith") {
    result = build_hadith(*options);
  } else {
    result = std::unexpected("unknown command " + options->command);
  }
  if (!result) {
    std::cerr << "lumara-resource-builder: " << result.error() << '\n';
    return 1;
  }
  return 0;
}
