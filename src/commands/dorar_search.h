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

// The site answers a search in a second or two with a few hundred KB: a search not done within
// 30 seconds, or a reply above 4 MiB, is given up. Below the stall rate for 20 seconds the
// search is dead sooner.
inline constexpr TransferLimits kDorarTransferLimits{
    .connect_timeout = std::chrono::seconds(15),
    .low_speed_bytes = kStalledBytesPerSecond,
    .low_speed_time = std::chrono::seconds(20),
    .deadline = std::chrono::seconds(30),
    .max_body_bytes = 4 * 1024 * 1024,
};

// The site as the subject of an error text.
inline constexpr std::string_view kDorarService = "The Dorar hadith site";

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
