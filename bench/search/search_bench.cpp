// Search latency through the dispatcher, as the page sees it: argument reading, term building,
// the lock, one full-text query and the JSON answer. Typical queries of one to three words.
//
//   build/bench/search/lumara_search_bench --benchmark_repetitions=1
//
// Each benchmark reports the median and 99th percentile of single searches (us) as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_host.h"
#include "dispatch/dispatcher.h"

namespace {

using namespace lumara;

class CountingResponder : public Responder {
 public:
  void resolve(std::string json_text) override { bytes += json_text.size(); }
  void reject(std::string error_text) override { errors.push_back(std::move(error_text)); }
  std::size_t bytes = 0;
  std::vector<std::string> errors;
};

// Topic words in the three editions and in Arabic, as the reader search and References send.
const std::vector<std::string> kQuranTypical = {
    "mercy",
    "forgiveness",
    "patience prayer",
    "Day of Judgement",
    "light",
    "Moses Pharaoh",
    "orphans",
    "charity",
    "رحمة",
    "الرحمن الرحيم",
    "الصلاة الزكاة",
    "الكتاب",
    "جنات تجري",
    "صبر",
    "نماز",
    "رحم کرنے",
    "believe deeds",
    "heavens earth",
    "paradise rivers",
    "repent",
};

// Queries dominated by words found in a large share of all verses.
const std::vector<std::string> kQuranCommon = {
    "the", "and", "Allah", "الله", "من", "patience and prayer", "اللہ", "who believe",
};

const std::vector<std::string> kHadithTypical = {
    "الصلاة",      "الصَّلَاةُ",      "النية",  "الصيام رمضان", "الجنة النار", "صدقة",   "الوضوء",
    "الحج العمرة", "بر الوالدين", "الصبر",  "الكذب",        "الجار",       "العلم",  "الزكاة",
    "الجهاد",      "التوبة",      "الدعاء", "الغضب",        "اليتيم",      "الحياء",
};

// Queries made of words that nearly every hadith holds (the chain's "حدثنا", "قال", and "الله"
// of the salutation): every one of them matches most of the collection.
const std::vector<std::string> kHadithCommon = {
    "قال رسول الله", "سبحان الله وبحمده", "اللهم اغفر لي", "الله", "حدثنا", "رسول",
};

void run_searches(benchmark::State& state, const StatePaths& paths, const char* command,
                  const std::vector<std::string>& queries, int limit) {
  BenchHost host(paths);
  auto responder = std::make_shared<CountingResponder>();
  std::vector<double> micros;
  std::size_t i = 0;
  for (auto _ : state) {
    nlohmann::json args = {{"query", queries[i++ % queries.size()]}, {"limit", limit}};
    const auto start = std::chrono::steady_clock::now();
    dispatch_command(host.app(), Call{command, std::move(args), responder});
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  if (!responder->errors.empty()) {
    state.SkipWithError(responder->errors.front().c_str());
    return;
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["answer_bytes"] =
      benchmark::Counter(static_cast<double>(responder->bytes), benchmark::Counter::kAvgIterations);
}

const std::filesystem::path kResources = LUMARA_RESOURCE_DIR;

StatePaths built_paths() {
  return {kResources / "lumara-quran.db", kResources / "lumara-hadith.db", {}};
}

void BM_QuranSearch(benchmark::State& state, const std::vector<std::string>* queries) {
  run_searches(state, built_paths(), "quran_search", *queries, static_cast<int>(state.range(0)));
}
BENCHMARK_CAPTURE(BM_QuranSearch, typical, &kQuranTypical)->Arg(12)->Arg(80);
BENCHMARK_CAPTURE(BM_QuranSearch, common_words, &kQuranCommon)->Arg(12)->Arg(80);

void BM_HadithSearchBuilt(benchmark::State& state) {
  run_searches(state, built_paths(), "hadith_search", kHadithTypical, 20);
}
BENCHMARK(BM_HadithSearchBuilt);

void BM_HadithSearchCorpus(benchmark::State& state, const std::vector<std::string>* queries) {
  const std::filesystem::path corpus = LUMARA_HADITH_CORPUS_DB;
  if (corpus.empty() || !std::filesystem::exists(corpus)) {
    state.SkipWithError("no hadith corpus here (../shared/data/hadith is absent)");
    return;
  }
  const StatePaths paths{kResources / "lumara-quran.db", corpus, {}};
  run_searches(state, paths, "hadith_search", *queries, 20);
}
BENCHMARK_CAPTURE(BM_HadithSearchCorpus, typical, &kHadithTypical);
BENCHMARK_CAPTURE(BM_HadithSearchCorpus, common_words, &kHadithCommon);

}  // namespace

BENCHMARK_MAIN();
