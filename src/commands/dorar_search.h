// Online hadith search on the Dorar site: the results graded sound or good, in the site's order.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "dorar.h"
#include "net/http_client.h"

namespace lumara {

// The site's address (scheme and host).
inline constexpr std::string_view kDorarSiteBase = "https://dorar.net";

inline constexpr std::string_view kDorarUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0 Safari/537.36";

// A search that receives almost nothing for a minute is dead.
inline constexpr TransferLimits kDorarTransferLimits{
    std::chrono::seconds(15), kStalledBytesPerSecond, std::chrono::minutes(1)};

struct DorarHadith {
  std::string text;
  std::string grader;
  std::string source;
  std::string num;
  std::string grade;

  friend bool operator==(const DorarHadith&, const DorarHadith&) = default;
};

// {"text","grader","source","num","grade"} in this order.
nlohmann::ordered_json serialize_dorar_hadith(const DorarHadith& hadith);

// Keeps the accepted results, in order, as command records.
std::vector<DorarHadith> collect_dorar_hadiths(std::vector<dorar::ParsedHadith> parsed);

// Asks `site_base` + "/dorar_api.json" for `query` (sent exactly as given, even empty).
std::expected<std::vector<DorarHadith>, std::string> dorar_search(
    std::string_view query, std::string_view site_base = kDorarSiteBase,
    const TransferLimits& limits = kDorarTransferLimits);

}  // namespace lumara
