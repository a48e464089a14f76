/*
 * Registers four Quran routes on the event-loop thread, all against the Quran database in the
 * app's shared states. Surah, juz and search each read their arguments in order, stop at the first
 * that fails, and write a successful result with serialize_ayah. quran_ready answers a bare true
 * or false.
 */
#include "commands/quran.h"
#include "dispatch/routes.h"

namespace lumara {

namespace {
// Returns a reference into the shared states, so every route works on the same database object.
QuranDb& quran_db(const App& app) {
  return app.states->quran;
}
}  // namespace

void add_quran_routes(RouteTable& table) {
  table.push_back({"quran_ready", RunsOn::EventLoop, [](const App& app, const ArgReader&) {
                     return std::expected<std::string, std::string>(
                         quran_ready(quran_db(app)) ? "true" : "false");
                   }});
  table.push_back(
      {"quran_surah", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         // The number is only held to the u16 range here. No narrower bound is applied before
         // quran_surah.
         auto surah = args.u16("surah");
         if (!surah) return std::unexpected(surah.error());
         // The edition is read after the number, so a request where both are bad reports the
         // number. Its value is moved into the call.
         auto edition = args.optional_text("edition");
         if (!edition) return std::unexpected(edition.error());
         return answer_with(quran_surah(quran_db(app), *surah, std::move(*edition)),
                            serialize_ayah);
       }});
  table.push_back(
      {"quran_juz", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto juz = args.u16("juz");
         if (!juz) return std::unexpected(juz.error());
         // Same order as quran_surah: the juz number first, then the optional edition.
         auto edition = args.optional_text("edition");
         if (!edition) return std::unexpected(edition.error());
         return answer_with(quran_juz(quran_db(app), *juz, std::move(*edition)), serialize_ayah);
       }});
  table.push_back(
      {"quran_search", RunsOn::EventLoop,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto query = args.text("query");
         if (!query) return std::unexpected(query.error());
         // The reading order of query, limit and edition decides which error a request with
         // several bad arguments gets.
         auto limit = args.u32("limit");
         if (!limit) return std::unexpected(limit.error());
         auto edition = args.optional_text("edition");
         if (!edition) return std::unexpected(edition.error());
         // All three read values go to quran_search; the edition is moved rather than copied.
         return answer_with(quran_search(quran_db(app), *query, *limit, std::move(*edition)),
                            serialize_ayah);
       }});
}

}  // namespace lumara
