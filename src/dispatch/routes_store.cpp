/*
 * Registers the saved-search and key-value routes. All of them run on the store's own queue, one
 * at a time and in order, and read their arguments there. Every route uses the same SearchDb from
 * the app's shared states, so the kv_* pairs live in that database too. The first argument that
 * fails to read ends the call with its error.
 */
#include "commands/store.h"
#include "dispatch/json_write.h"
#include "dispatch/routes.h"

namespace lumara {

namespace {
// A reference into the shared states, so every store route works on the same database.
SearchDb& search_db(const App& app) {
  return app.states->search;
}
}  // namespace

void add_store_routes(RouteTable& table) {
  table.push_back(
      {"search_save", RunsOn::Store,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto key = args.text("key");
         if (!key) return std::unexpected(key.error());
         auto query = args.text("query");
         if (!query) return std::unexpected(query.error());
         auto created = args.text("created");
         if (!created) return std::unexpected(created.error());
         auto html = args.text("html");
         if (!html) return std::unexpected(html.error());
         // All four fields are required texts, read in the order key, query, created, html.
         // created is passed on as text, unparsed.
         return answer_null(search_save(search_db(app), *key, *query, *created, *html));
       }});
  table.push_back(
      {"search_get", RunsOn::Store,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto key = args.text("key");
         if (!key) return std::unexpected(key.error());
         // The entry is written by write_search_entry. A failed lookup's text becomes the call's
         // error.
         return answer_with(search_get(search_db(app), *key), write_search_entry);
       }});
  // No return type is declared; it is deduced from answer_with, which already returns
  // std::expected<std::string, std::string>.
  table.push_back({"search_list", RunsOn::Store, [](const App& app, const ArgReader&) {
                     return answer_with(search_list(search_db(app)), write_search_summaries);
                   }});
  table.push_back(
      {"search_delete", RunsOn::Store,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto key = args.text("key");
         if (!key) return std::unexpected(key.error());
         // Success answers null, as with search_save.
         return answer_null(search_delete(search_db(app), *key));
       }});
  table.push_back(
      {"kv_set", RunsOn::Store,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto key = args.text("key");
         if (!key) return std::unexpected(key.error());
         auto value = args.text("value");
         if (!value) return std::unexpected(value.error());
         // Both key and value are required texts. Success answers null.
         return answer_null(kv_set(search_db(app), *key, *value));
       }});
  table.push_back(
      {"kv_get", RunsOn::Store,
       [](const App& app, const ArgReader& args) -> std::expected<std::string, std::string> {
         auto key = args.text("key");
         if (!key) return std::unexpected(key.error());
         return answer_with(
             kv_get(search_db(app), *key), [](const std::optional<std::string>& value) {
               // A missing key answers null. A found value is written as an escaped JSON string,
               // so a stored text null comes back as "null" and stays distinct from absence.
               return value ? write_json(nlohmann::json(*value)) : std::string("null");
             });
       }});
  table.push_back({"kv_all", RunsOn::Store, [](const App& app, const ArgReader&) {
                     // Takes no arguments. Every pair is written by write_kv_pairs.
                     return answer_with(kv_all(search_db(app)), write_kv_pairs);
                   }});
}

}  // namespace lumara
