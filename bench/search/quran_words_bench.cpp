// Arabic Quran search as people type it: every distinct word of a standard unvowelled Quran text
// (the "simple" text of the TeX package quran, in .cache/ beside the sources) searched alone with
// quran_search (limit 100) through the dispatcher, on the built database.
//
//   build/bench/search/lumara_quran_words_bench [--misses] [--resources DIR] [qurantext-simple.def]
//
// A verse holds a word when the word is one of that verse's words in the same text, its marks
// removed and split as the host splits a query (fixed, whatever the index or the query folding).
// Recall: the share of words with at least one hit that holds them. Precision: for a word with
// hits, the share of its hits that hold it, averaged over those words. The same is reported for
// the words written with a bare alef in place of أ إ آ (a hit must hold the word as written in
// the text). Latency is the dispatch time of each search. Reports only; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench_host.h"
#include "dispatch/dispatcher.h"
#include "text/arabic_text.h"
#include "text/quran_terms.h"
#include "text/utf8.h"

namespace {

using namespace lumara;

class LastAnswer : public Responder {
 public:
  void resolve(std::string json_text) override { answer = std::move(json_text); }
  void reject(std::string error_text) override { error = std::move(error_text); }
  std::string answer;
  std::string error;
};

// The words of a text as the host splits a query: runs of word characters, 2 or more long.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const int c = decode_utf8(text, pos);
    if (c < 0 || !is_quran_word_char(static_cast<char32_t>(c))) continue;
    std::size_t end = pos;
    while (end < text.size()) {
      std::size_t next = end;
      const int d = decode_utf8(text, next);
      if (d < 0 || !is_quran_word_char(static_cast<char32_t>(d))) break;
      end = next;
    }
    pos = end;
    const std::string_view word = text.substr(start, end - start);
    if (count_code_points(word) >= 2) words.emplace_back(word);
  }
  return words;
}

// Arabic-Indic digits of a verse number, e.g. "٢٥٥".
int arabic_number(std::string_view digits) {
  int n = 0;
  for (std::size_t pos = 0; pos < digits.size();) {
    const int c = decode_utf8(digits, pos);
    if (c >= 0x0660 && c <= 0x0669) n = n * 10 + (c - 0x0660);
  }
  return n;
}

struct SimpleText {
  std::vector<int> positions;                  // surah*1000 + ayah, in Quran order
  std::map<int, std::set<std::string>> words;  // the words each verse holds
};

// One verse per macro line: "\qt@newcmd\qurantext@N{TEXT\qt@no{﴿AYAH﴾}}"; a surah starts at
// verse 1.
SimpleText read_simple_text(const std::filesystem::path& path) {
  SimpleText text;
  std::ifstream in(path);
  std::string line;
  int surah = 0;
  while (std::getline(in, line)) {
    if (!line.starts_with("\\qt@newcmd\\qurantext@")) continue;
    const auto open = line.find('{');
    const auto number = line.find("\\qt@no{");
    if (open == std::string::npos || number == std::string::npos) continue;
    std::string body = line.substr(open + 1, number - open - 1);
    if (const auto b = body.find("\\basmalah"); b != std::string::npos) body.erase(b, 9);
    const int ayah = arabic_number(std::string_view(line).substr(number));
    if (ayah == 1) ++surah;
    const int position = surah * 1000 + ayah;
    text.positions.push_back(position);
    for (auto& word : words_of(strip_arabic_marks(body))) text.words[position].insert(word);
  }
  return text;
}

std::string with_bare_alef(std::string_view word) {
  std::string out;
  for (std::size_t pos = 0; pos < word.size();) {
    const int c = decode_utf8(word, pos);
    if (c == 0x0622 || c == 0x0623 || c == 0x0625) {
      append_utf8(out, 0x0627);
    } else if (c >= 0) {
      append_utf8(out, static_cast<char32_t>(c));
    }
  }
  return out;
}

struct Tally {
  std::size_t words = 0;
  std::size_t found = 0;
  std::size_t with_hits = 0;
  double precision_sum = 0;
  std::vector<std::string> misses;
  std::vector<double> millis;
};

void search_all(BenchHost& host, const std::vector<std::string>& queries,
                const std::vector<std::string>& held_as,
                const std::map<std::string, std::set<int>>& holders, Tally& tally) {
  auto responder = std::make_shared<LastAnswer>();
  for (std::size_t i = 0; i < queries.size(); ++i) {
    responder->answer.clear();
    nlohmann::json args = {{"query", queries[i]}, {"limit", 100}};
    const auto start = std::chrono::steady_clock::now();
    dispatch_command(host.app(), Call{"quran_search", std::move(args), responder});
    tally.millis.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    if (!responder->error.empty()) {
      std::fprintf(stderr, "quran_search failed: %s\n", responder->error.c_str());
      std::exit(1);
    }
    const auto hits = nlohmann::json::parse(responder->answer);
    const std::set<int>& held = holders.at(held_as[i]);
    std::size_t good = 0;
    for (const auto& hit : hits) {
      if (held.contains(hit["surah"].get<int>() * 1000 + hit["ayah"].get<int>())) ++good;
    }
    ++tally.words;
    if (good > 0) {
      ++tally.found;
    } else {
      tally.misses.push_back(queries[i]);
    }
    if (!hits.empty()) {
      ++tally.with_hits;
      tally.precision_sum += static_cast<double>(good) / static_cast<double>(hits.size());
    }
  }
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[index];
}

void report(const char* title, const Tally& t, bool list_misses) {
  std::printf("%s\n", title);
  std::printf("  words %zu, found %zu, recall %.2f %%, find nothing %zu\n", t.words, t.found,
              100.0 * static_cast<double>(t.found) / static_cast<double>(t.words),
              t.words - t.found);
  std::printf("  precision %.4f (averaged over the %zu words with hits)\n",
              t.with_hits ? t.precision_sum / static_cast<double>(t.with_hits) : 0.0, t.with_hits);
  std::printf("  quran_search p50 %.3f ms, p99 %.3f ms\n", percentile(t.millis, 0.5),
              percentile(t.millis, 0.99));
  if (list_misses) {
    std::printf("  not found:");
    for (const auto& word : t.misses) std::printf(" %s", word.c_str());
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path source = LUMARA_QURAN_SIMPLE_TEXT;
  std::filesystem::path resources = LUMARA_RESOURCE_DIR;
  bool list_misses = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--misses") {
      list_misses = true;
    } else if (arg == "--resources" && i + 1 < argc) {
      resources = argv[++i];
    } else {
      source = arg;
    }
  }
  const SimpleText text = read_simple_text(source);
  if (text.positions.size() != 6236) {
    std::fprintf(stderr, "%s: expected 6236 verses, read %zu\n", source.c_str(),
                 text.positions.size());
    return 1;
  }
  std::map<std::string, std::set<int>> holders;
  for (const auto& [position, words] : text.words) {
    for (const auto& word : words) holders[word].insert(position);
  }
  std::vector<std::string> words;
  for (const auto& entry : holders) words.push_back(entry.first);

  BenchHost host(StatePaths{resources / "lumara-quran.db", resources / "lumara-hadith.db", {}});

  Tally as_written;
  search_all(host, words, words, holders, as_written);
  report("Distinct words as written", as_written, list_misses);

  std::vector<std::string> bare;
  std::vector<std::string> originals;
  for (const auto& word : words) {
    std::string plain = with_bare_alef(word);
    if (plain == word) continue;
    bare.push_back(std::move(plain));
    originals.push_back(word);
  }
  Tally bare_alef;
  search_all(host, bare, originals, holders, bare_alef);
  report("Words written with a bare alef for أ إ آ", bare_alef, list_misses);
  return 0;
}
