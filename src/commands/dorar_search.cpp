/*
 * Builds one GET to the site's search file, sends it with the given limits, and parses the lossily
 * decoded body. It keeps only the results whose grade is accepted and turns them into records that
 * serialize with a fixed key order. Failure to create the client passes its error through
 * unchanged; transport failures and unparseable replies become error texts naming the site.
 */
#include "commands/dorar_search.h"

#include "net/http_client.h"
#include "net/http_failure_text.h"
#include "unicode_text.h"

namespace lumara {

nlohmann::ordered_json serialize_dorar_hadith(const DorarHadith& hadith) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["text"] = hadith.text;
  out["grader"] = hadith.grader;
  out["source"] = hadith.source;
  out["num"] = hadith.num;
  out["grade"] = hadith.grade;
  return out;
}

// The strings are moved out of the parsed results, so `parsed` is left with emptied fields;
// muhaddith becomes grader and page becomes num.
std::vector<DorarHadith> collect_dorar_hadiths(std::vector<dorar::ParsedHadith> parsed) {
  std::vector<DorarHadith> kept;
  kept.reserve(parsed.size());
  for (auto& hadith : parsed) {
    if (!dorar::is_accepted_grade(hadith)) continue;
    kept.push_back({std::move(hadith.text), std::move(hadith.muhaddith), std::move(hadith.source),
                    std::move(hadith.page), std::move(hadith.grade)});
  }
  return kept;
}

std::expected<std::vector<DorarHadith>, std::string> dorar_search(std::string_view query,
                                                                  std::string_view site_base,
                                                                  const TransferLimits& limits) {
  auto client = HttpClient::create();
  if (!client) return std::unexpected(client.error());
  HttpRequest request =
      build_http_request(HttpMethod::Get, std::string(site_base) + "/dorar_api.json");
  add_query_params(request, {{"skey", query}, {"specialist", "true"}});
  add_header(request, "User-Agent", std::string(kDorarUserAgent));
  add_header(request, "Referer", std::string(site_base) + "/");
  request.follow_redirects = true;  // a public search: nothing secret travels with it
  request.limits = limits;

  const auto response = client->send(request);
  if (!response) return std::unexpected(http_failure_text(kDorarService, response.error()));
  // Lossy decoding turns invalid UTF-8 into text instead of failing, so only the parser can reject
  // the body.
  auto parsed = dorar::parse_dorar_response(decode_utf8_lossy(response->body));
  if (!parsed) {
    return std::unexpected(unexpected_reply_text(kDorarService, response->status, parsed.error()));
  }
  return collect_dorar_hadiths(std::move(*parsed));
}

}  // namespace lumara
