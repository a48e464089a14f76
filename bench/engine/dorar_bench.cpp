// Cost of reading one reply of the online hadith search: JSON parse, split, and the fields of
// every result block.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "dorar.h"

namespace {

// A reply with `count` result blocks shaped like the site's, each with a text of some length.
std::string reply_with(int count) {
  std::string fragment;
  for (int i = 0; i < count; ++i) {
    if (i > 0) fragment += "\n--------------\n";
    fragment +=
        "<div class=\"hadith\" style=\"text-align:justify;\">" + std::to_string(i + 1) + " - ";
    for (int w = 0; w < 40; ++w) fragment += "<span class=\"search-keys\">إنما</span> الأعمال ";
    fragment +=
        ".</div><div class=\"hadith-info\"><span class=\"info-subtitle\">الراوي:</span> عمر بن "
        "الخطاب <span class=\"info-subtitle\">المحدث:</span> البخاري <span "
        "class=\"info-subtitle\">المصدر:</span> صحيح البخاري <span "
        "class=\"info-subtitle\">الصفحة أو الرقم:</span> 1 <br/>\n<span "
        "class=\"info-subtitle\">خلاصة حكم المحدث:</span> <span>[صحيح]</span></div>";
  }
  return nlohmann::json{{"ahadith", {{"result", fragment}}}}.dump();
}

void BM_ParseDorarResponse(benchmark::State& state) {
  const std::string reply = reply_with(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto parsed = lumara::dorar::parse_dorar_response(reply);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_ParseDorarResponse)->Arg(1)->Arg(15)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
