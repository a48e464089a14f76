/*
 * Registers hadith_ready and hadith_search on the event-loop thread. Both work against the hadith
 * database held in the app's shared states.
 */
#include "commands/hadith.h"
#include "dispatch/routes.h"

namespace lumara {

namespace {
HadithDb& hadith_db(const App& app) {
  return app.states->hadith;
}
}  // namespace

void add_hadith_routes(RouteTable& table) {
  // The lambda declares no return type, so the expected is built explicitly from the literal true
  // or false.
  table.push_back({"hadith_ready", RunsOn::EventLoop, [](const App& app, const ArgReader&) {
                     return std::expected<std::string, std::string>(
                         hadith_ready(hadith_db(app)) ? "true" : "false");
                   }});
  table.push_back(
      {"hadith_search", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto query = args.text("query");
         if (!query) return std::unexpected(query.error());
         auto limit = args.u32("limit");
         if (!limit) return std::unexpected(limit.error());
         // query is read before limit, so a request that lacks both reports the query. A
         // successful result is written by serialize_hadith_hit through answer_with.
         return answer_with(hadith_search(hadith_db(app), *query, *limit), serialize_hadith_hit);
       }});
}

}  // namespace lumara
